#pragma once

#include <QString>

namespace TimeFormatting {

// Clock text such as 1:05, 1:02:03, or with tenths 1:05.3 (the tenths after the locale's decimal separator:
// 1:05,3 under German). For what people read, not for files or commands.
QString clock(double seconds, bool tenths);

} // namespace TimeFormatting
