#pragma once

#include "Grading/CubeLUT.h"

#include <QString>

#include <variant>

// Why a LUT file gave no table: the text the user reads, naming the format where that is the reason.
struct LUTRefusal {
    QString reason;
};

using LUTFileResult = std::variant<CubeLUT, LUTRefusal>;

// Every LUT format the program takes, read into the one cube that the preview shows and the export applies.
// A .cube is read by our own reader; the other formats by OpenColorIO, whose reading is baked into a cube.
namespace LUTFileReader {

// The table of the LUT file at `path`, or why it cannot be used.
LUTFileResult read(const QString& path);

// Edge of the cube a reading through OpenColorIO is baked into unless the file is one plain 3D table,
// which keeps its own edge.
constexpr int bakedSize = CubeLUT::maximumSize;

} // namespace LUTFileReader
