#include "Grading/CubeLUT.h"

#include "Grading/CubeBaking.h"
#include "Grading/CubeText.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

QByteArray floatBytes(const float* values, std::size_t count) {
    QByteArray bytes(qsizetype(count * sizeof(float)), Qt::Uninitialized);
    std::memcpy(bytes.data(), values, count * sizeof(float));
    return bytes;
}

bool checkedCube(std::int64_t size, std::int64_t& valueCount) {
    std::int64_t square = 0;
    std::int64_t cube = 0;
    return !__builtin_mul_overflow(size, size, &square) && !__builtin_mul_overflow(square, size, &cube) &&
           !__builtin_mul_overflow(cube, std::int64_t(3), &valueCount);
}

// The one 3D table of a file: a 1D table (alone or as a shaper) and any input range other than 0 … 1 are
// baked in, so that ffmpeg and the preview need to know neither.
CubeLUTResult build(CubeText text) {
    const bool has3D = text.size3D >= 2;
    const bool has1D = text.size1D >= 2;
    if (!has3D && !has1D) {
        return LUTParseError::missingSize;
    }
    std::int64_t needed3D = 0;
    std::int64_t needed1D = 0;
    std::int64_t needed = 0;
    if ((has3D && !checkedCube(text.size3D, needed3D)) ||
        (has1D && __builtin_mul_overflow(text.size1D, 3, &needed1D)) ||
        __builtin_add_overflow(needed1D, needed3D, &needed)) {
        return LUTParseError::incomplete;
    }
    // Rows beyond the size are a size line that does not fit its data: taking the first rows would shift
    // every colour.
    if (std::int64_t(text.values.size()) < needed) {
        return LUTParseError::incomplete;
    }
    if (std::int64_t(text.values.size()) > needed) {
        return LUTParseError::tooManyRows;
    }
    const int size3D = int(text.size3D);
    // 1D rows come first, as shaper-bearing files write them, then the 3D rows.
    if (has1D) {
        const int edge = has3D ? std::max(size3D, CubeLUT::bakedSize) : CubeLUT::bakedSize;
        return CubeLUT::fromTable(edge,
                                  CubeBaking::bakeShaper(text.values.data(), int(text.size1D), text.domain1D,
                                                         has3D ? text.values.data() + needed1D : nullptr,
                                                         size3D, text.domain3D, edge));
    }
    if (!text.domain3D.isUnit()) {
        const int edge = CubeBaking::domainEdge(size3D, text.domain3D, std::max(size3D, CubeLUT::bakedSize),
                                                CubeLUT::maximumSize);
        return CubeLUT::fromTable(edge,
                                  CubeBaking::bakeDomain(text.values.data(), size3D, text.domain3D, edge));
    }
    return CubeLUT::fromTable(size3D, std::move(text.values));
}

} // namespace

CubeLUTResult CubeLUT::load(const QString& path) {
    // Only regular files: a pipe or a device would block or never end.
    if (!QFileInfo(path).isFile()) {
        return LUTParseError::unreadable;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        return LUTParseError::unreadable;
    }
    // A file far larger than memory is not a LUT anyone can use; it must not take the program down.
    try {
        QByteArray text(qsizetype(file.size()), Qt::Uninitialized);
        if (file.read(text.data(), text.size()) != text.size()) {
            return LUTParseError::unreadable;
        }
        return parse(std::string_view(text.constData(), std::size_t(text.size())));
    } catch (const std::bad_alloc&) {
        return LUTParseError::unreadable;
    }
}

CubeLUTResult CubeLUT::parse(std::string_view text) {
    try {
        auto read = CubeText::read(text);
        if (auto* error = std::get_if<LUTParseError>(&read)) {
            return *error;
        }
        return build(std::move(std::get<CubeText>(read)));
    } catch (const std::bad_alloc&) {
        return LUTParseError::unreadable;
    }
}

CubeLUTResult CubeLUT::fromTable(int edge, std::vector<float> rgb) {
    if (edge < 2) {
        return LUTParseError::missingSize;
    }
    const std::size_t entryCount = std::size_t(edge) * std::size_t(edge) * std::size_t(edge);
    if (rgb.size() != entryCount * 3) {
        return LUTParseError::incomplete;
    }
    if (!std::all_of(rgb.cbegin(), rgb.cend(), [](float v) { return std::isfinite(v); })) {
        return LUTParseError::badRow;
    }
    CubeLUT lut;
    lut.sourceSize = edge;
    lut.sourceData = floatBytes(rgb.data(), rgb.size());
    if (edge > maximumSize) {
        rgb = CubeBaking::downsample(rgb.data(), edge, maximumSize);
        edge = maximumSize;
    }
    lut.size = edge;
    const std::size_t shown = std::size_t(edge) * std::size_t(edge) * std::size_t(edge);
    lut.data = QByteArray(qsizetype(shown * 4 * sizeof(float)), Qt::Uninitialized);
    auto* rgba = reinterpret_cast<float*>(lut.data.data());
    for (std::size_t i = 0; i < shown; ++i) {
        std::copy_n(rgb.data() + i * 3, 3, rgba + i * 4);
        rgba[i * 4 + 3] = 1.0f;
    }
    return lut;
}

std::span<const float> CubeLUT::entries() const {
    return {reinterpret_cast<const float*>(data.constData()), std::size_t(data.size()) / sizeof(float)};
}

std::span<const float> CubeLUT::sourceEntries() const {
    return {reinterpret_cast<const float*>(sourceData.constData()),
            std::size_t(sourceData.size()) / sizeof(float)};
}

bool CubeLUT::writeCube(const QString& path) const {
    const std::span<const float> values = sourceEntries();
    const std::size_t entryCount =
        std::size_t(sourceSize) * std::size_t(sourceSize) * std::size_t(sourceSize);
    if (sourceSize < 2 || values.size() != entryCount * 3) {
        return false;
    }
    std::string text = "LUT_3D_SIZE " + std::to_string(sourceSize) + "\n";
    text.reserve(text.size() + entryCount * 40);
    char number[32];
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Shortest text that reads back as the same float, C locale whatever the process locale is.
        const auto [stop, error] = std::to_chars(number, number + sizeof number, values[i]);
        if (error != std::errc()) {
            return false;
        }
        text.append(number, stop);
        text.push_back(i % 3 == 2 ? '\n' : ' ');
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    if (file.write(text.data(), qint64(text.size())) != qint64(text.size())) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
