#pragma once

#include <QString>

// Why a .cube file gave no LUT.
enum class LUTParseError { unreadable, missingSize, incomplete };

// The text the user reads.
QString message(LUTParseError error);
