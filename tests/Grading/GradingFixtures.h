#pragma once

#include "Grading/CubeLUT.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <array>
#include <charconv>
#include <functional>
#include <string>

// Small helpers shared by the grading tests: LUT texts made in code and files in temporary folders.
namespace grading {

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

using CubeFunction = std::function<std::array<float, 3>(int r, int g, int b)>;

// A .cube text of the given edge whose entry (r, g, b) is f(r, g, b), red fastest.
inline std::string cubeText(int edge, const CubeFunction& f, const std::string& header = {}) {
    std::string text = header + "LUT_3D_SIZE " + std::to_string(edge) + "\n";
    char number[48];
    for (int b = 0; b < edge; ++b) {
        for (int g = 0; g < edge; ++g) {
            for (int r = 0; r < edge; ++r) {
                const auto v = f(r, g, b);
                for (int c = 0; c < 3; ++c) {
                    const auto written = std::to_chars(number, number + sizeof number, v[std::size_t(c)],
                                                       std::chars_format::fixed, 7);
                    text.append(number, written.ptr);
                    text.push_back(c == 2 ? '\n' : ' ');
                }
            }
        }
    }
    return text;
}

inline CubeFunction identity(int edge) {
    return [edge](int r, int g, int b) {
        const float s = float(edge - 1);
        return std::array<float, 3>{float(r) / s, float(g) / s, float(b) / s};
    };
}

// Entry `index` of an RGBA cube.
inline std::array<float, 4> entry(const CubeLUT& lut, std::size_t index) {
    const auto e = lut.entries();
    return {e[index * 4], e[index * 4 + 1], e[index * 4 + 2], e[index * 4 + 3]};
}

} // namespace grading
