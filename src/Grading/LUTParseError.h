#pragma once

#include <QString>

// Why a .cube file gave no LUT.
enum class LUTParseError { unreadable, missingSize, incomplete, tooManyRows, badRow, badDomain };

// The text the user reads.
QString message(LUTParseError error);
