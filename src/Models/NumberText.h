#pragma once

#include <QString>

// Numbers as the user's locale writes them (QLocale's default: "1,25" under German), for texts people read
// in the window or on a terminal. Files, commands and machine-read output keep C formatting and never use
// these.
namespace NumberText {

// 2 decimals of 1.254 → "1.25" (C) or "1,25" (German).
QString decimal(double value, int decimals);
// The same with the sign always written: "+0.50", "-1.25"; a value that rounds to zero reads "+0.00".
QString signedDecimal(double value, int decimals);
// A fraction as a whole percentage in the locale's decimal digits: 0.25 → "25" (the unit is the caller's).
QString percent(double fraction);

} // namespace NumberText
