#pragma once

#include <QString>

// The mpv library this program plays with, as it names itself ("mpv 0.35.1"); empty when no mpv handle
// can be made here.
QString mpvVersion();
