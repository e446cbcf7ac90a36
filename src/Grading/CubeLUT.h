#pragma once

#include "Grading/LUTParseError.h"

#include <QByteArray>
#include <QString>

#include <span>
#include <string_view>
#include <variant>
#include <vector>

class CubeLUT;
using CubeLUTResult = std::variant<CubeLUT, LUTParseError>;

// A 3D colour cube read from a .cube file, ready for the preview: at most 64 entries per edge, four floats
// (red, green, blue, alpha = 1) per entry, red varying fastest, then green, then blue.
// The byte buffers are implicitly shared, so copies are cheap.
class CubeLUT {
public:
    static constexpr int maximumSize = 64;
    // Edge of the cube a 1D table (alone or as a shaper) or an input range is baked into, at the least.
    static constexpr int bakedSize = 33;

    // Edge N of `data`, 2 … 64.
    int size = 0;
    // N³ × 4 native-endian floats.
    QByteArray data;

    // The table as read, before any resampling to 64, with a 1D table or shaper and the input range
    // already baked in (it applies to inputs 0 … 1):
    // sourceSize³ × 3 native-endian floats (red, green, blue). This is what the export hands to ffmpeg.
    int sourceSize = 0;
    QByteArray sourceData;

    static CubeLUTResult load(const QString& path);
    // The same rules on bytes already in memory (the file's whole contents).
    static CubeLUTResult parse(std::string_view text);
    // A table read some other way (OpenColorIO's reading of another format): edge³ RGB triples, red fastest.
    static CubeLUTResult fromTable(int edge, std::vector<float> rgb);

    std::span<const float> entries() const;       // size³ × 4
    std::span<const float> sourceEntries() const; // sourceSize³ × 3

    // Writes the source table as plain .cube text that ffmpeg reads as it is, every value at full float
    // precision. The file appears complete under its name or not at all.
    bool writeCube(const QString& path) const;
};
