#pragma once

#include <QString>

namespace TimeFormatting {

// Clock text such as 1:05, 1:02:03, or with tenths 1:05.3; the same in every locale.
QString clock(double seconds, bool tenths);

} // namespace TimeFormatting
