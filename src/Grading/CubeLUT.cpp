#include "Grading/CubeLUT.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool isPieceSeparator(char c) {
    return c == ' ' || c == '\t' || c == ',';
}

char upperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

bool startsWithUpper(std::string_view line, std::string_view upperPrefix) {
    if (line.size() < upperPrefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < upperPrefix.size(); ++i) {
        if (upperAscii(line[i]) != upperPrefix[i]) {
            return false;
        }
    }
    return true;
}

// A number piece as written in .cube files: decimal or scientific, optional sign. NaN and infinity are
// corrupted data, not colours, so they do not count as numbers.
bool parseFloat(const char* begin, const char* end, float& out) {
    if (begin != end && *begin == '+') {
        ++begin;
        if (begin == end || *begin == '-' || *begin == '+') {
            return false;
        }
    }
    float value = 0;
    auto [stop, error] = std::from_chars(begin, end, value);
    if (stop != end) {
        return false;
    }
    if (error == std::errc::result_out_of_range) {
        // Too small for a float: take the nearest float (0 or subnormal); too large becomes infinity below.
        double wide = 0;
        auto [wideStop, wideError] = std::from_chars(begin, end, wide);
        if (wideError != std::errc() || wideStop != end) {
            return false;
        }
        value = float(wide);
    } else if (error != std::errc()) {
        return false;
    }
    if (!std::isfinite(value)) {
        return false;
    }
    out = value;
    return true;
}

// The last whitespace-separated word of a size line as a decimal integer with optional sign.
bool parseSizeLine(std::string_view line, std::int64_t& out) {
    std::size_t end = line.size();
    std::size_t begin = end;
    while (begin > 0 && !isBlank(line[begin - 1])) {
        --begin;
    }
    const char* first = line.data() + begin;
    const char* last = line.data() + end;
    if (first != last && *first == '+') {
        ++first;
        if (first == last || *first == '-') {
            return false;
        }
    }
    std::int64_t value = 0;
    auto [stop, error] = std::from_chars(first, last, value);
    if (error != std::errc() || stop != last || first == last) {
        return false;
    }
    out = value;
    return true;
}

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF), quick over ASCII.
bool isValidUtf8(const unsigned char* p, const unsigned char* end) {
    while (p < end) {
        if (end - p >= 8) {
            std::uint64_t block;
            std::memcpy(&block, p, 8);
            if ((block & 0x8080808080808080ULL) == 0) {
                p += 8;
                continue;
            }
        }
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0) {
                low = 0xA0;
            } else if (c == 0xED) {
                high = 0x9F;
            }
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0) {
                low = 0x90;
            } else if (c == 0xF4) {
                high = 0x8F;
            }
        } else {
            return false;
        }
        if (end - p < length || p[1] < low || p[1] > high) {
            return false;
        }
        for (int i = 2; i < length; ++i) {
            if (p[i] < 0x80 || p[i] > 0xBF) {
                return false;
            }
        }
        p += length;
    }
    return true;
}

// The next line and the position after its break. Breaks are LF, VT, FF, CR, NEL, LS and PS, so CR LF
// gives an empty line between, which is skipped like any blank line.
std::string_view nextLine(const char*& cursor, const char* end) {
    const char* start = cursor;
    const char* p = cursor;
    while (p < end) {
#if defined(__SSE2__)
        // Sixteen bytes at a time up to the first one that could end a line: as signed bytes, the control
        // characters and every byte of a multi-byte letter are below 0x0E.
        if (end - p >= 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const int mask = _mm_movemask_epi8(_mm_cmplt_epi8(block, _mm_set1_epi8(0x0E)));
            if (mask == 0) {
                p += 16;
                continue;
            }
            p += __builtin_ctz(unsigned(mask));
        }
#endif
        const auto c = static_cast<unsigned char>(*p);
        if (c >= 0x0A && c <= 0x0D) {
            cursor = p + 1;
            return {start, std::size_t(p - start)};
        }
        if (c == 0xC2 && end - p >= 2 && static_cast<unsigned char>(p[1]) == 0x85) {
            cursor = p + 2;
            return {start, std::size_t(p - start)};
        }
        if (c == 0xE2 && end - p >= 3 && static_cast<unsigned char>(p[1]) == 0x80 &&
            (static_cast<unsigned char>(p[2]) == 0xA8 || static_cast<unsigned char>(p[2]) == 0xA9)) {
            cursor = p + 3;
            return {start, std::size_t(p - start)};
        }
        ++p;
    }
    cursor = end;
    return {start, std::size_t(end - start)};
}

std::string_view trimmed(std::string_view line) {
    std::size_t begin = 0;
    std::size_t end = line.size();
    while (begin < end && isBlank(line[begin])) {
        ++begin;
    }
    while (end > begin && isBlank(line[end - 1])) {
        --end;
    }
    return line.substr(begin, end - begin);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Number of leading ASCII digits among the eight bytes at p (little-endian word), and their value.
// A byte is a digit when (byte ^ '0') < 10; carries from a non-digit byte only reach the bytes after it.
inline int leadingDigits(std::uint64_t word, std::uint32_t& value) {
    const std::uint64_t x = word ^ 0x3030303030303030ULL;
    const std::uint64_t nonDigit = ((x + 0x7676767676767676ULL) | x) & 0x8080808080808080ULL;
    const int count = nonDigit == 0 ? 8 : __builtin_ctzll(nonDigit) / 8;
    if (count == 0) {
        value = 0;
        return 0;
    }
    // Drop the bytes after the digits; the zero bytes shifted in are leading zeros.
    std::uint64_t digits = (word - 0x3030303030303030ULL) << (8 * (8 - count));
    digits = (digits * 10) + (digits >> 8);
    digits = (((digits & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
              (((digits >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
             32;
    value = std::uint32_t(digits);
    return count;
}

// The common case of a number piece, parsed in one pass: a mantissa below 2^24 and a power of ten within
// ±10. Both are exact floats, so one division or multiplication rounds exactly as from_chars does.
// Anything else returns false and goes to parseFloat. `stop` is where the number ended.
bool parseShortDecimal(const char* p, const char* end, float& out, const char*& stop) {
    static constexpr float powersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                            1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    static constexpr std::uint64_t integerPowers[] = {1,      10,      100,      1000,     10000,
                                                      100000, 1000000, 10000000, 100000000};
    constexpr std::uint64_t exactLimit = 1ULL << 24;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    std::uint64_t mantissa = 0;
    int scale = 0;
    bool anyDigit = false;
    for (int digits = 0; p < end && isDigit(*p); ++p) {
        if (++digits > 8) {
            return false;
        }
        anyDigit = true;
        mantissa = mantissa * 10 + std::uint64_t(*p - '0');
    }
    if (p < end && *p == '.') {
        ++p;
        if (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            std::uint32_t fraction = 0;
            const int count = leadingDigits(word, fraction);
            if (count == 8 && end - p > 8 && isDigit(p[8])) {
                return false;
            }
            anyDigit = anyDigit || count > 0;
            mantissa = mantissa * integerPowers[count] + fraction;
            scale = -count;
            p += count;
        } else {
            for (int digits = 0; p < end && isDigit(*p); ++p) {
                if (++digits > 8) {
                    return false;
                }
                anyDigit = true;
                mantissa = mantissa * 10 + std::uint64_t(*p - '0');
                --scale;
            }
        }
    }
    if (!anyDigit || mantissa >= exactLimit) {
        return false;
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negativeExponent = false;
        if (p < end && (*p == '-' || *p == '+')) {
            negativeExponent = *p == '-';
            ++p;
        }
        int exponent = 0;
        int exponentDigits = 0;
        for (; p < end && isDigit(*p); ++p) {
            if (++exponentDigits > 3) {
                return false;
            }
            exponent = exponent * 10 + (*p - '0');
        }
        if (exponentDigits == 0) {
            return false;
        }
        scale += negativeExponent ? -exponent : exponent;
    }
    stop = p;
    float value = 0.0f;
    if (mantissa != 0) {
        if (scale < -10 || scale > 10) {
            return false;
        }
        value = scale < 0 ? float(mantissa) / powersOfTen[-scale] : float(mantissa) * powersOfTen[scale];
    }
    out = negative ? -value : value;
    return true;
}

// Up to the first three numbers of a data line; pieces that are not numbers are dropped.
int parseDataLine(std::string_view line, float (&out)[3]) {
    int count = 0;
    const char* p = line.data();
    const char* end = p + line.size();
    while (p < end && count < 3) {
        while (p < end && isPieceSeparator(*p)) {
            ++p;
        }
        if (p == end) {
            break;
        }
        const char* pieceStart = p;
        const char* stop = p;
        if (parseShortDecimal(p, end, out[count], stop) && (stop == end || isPieceSeparator(*stop))) {
            ++count;
            p = stop;
            continue;
        }
        p = pieceStart;
        while (p < end && !isPieceSeparator(*p)) {
            ++p;
        }
        if (parseFloat(pieceStart, p, out[count])) {
            ++count;
        }
    }
    return count;
}

bool checkedCube(std::int64_t size, std::int64_t& valueCount) {
    std::int64_t square = 0;
    std::int64_t cube = 0;
    return !__builtin_mul_overflow(size, size, &square) && !__builtin_mul_overflow(square, size, &cube) &&
           !__builtin_mul_overflow(cube, std::int64_t(3), &valueCount);
}

float lerp(float a, float b, float f) {
    return a + f * (b - a);
}

// Per-axis sample positions shared by resampling and baking: index pair and weight.
struct AxisSample {
    int i0;
    int i1;
    float f;
};

AxisSample axisSample(float position, int edge) {
    const float p = std::clamp(position, 0.0f, float(edge - 1));
    const int i0 = int(p);
    return {i0, std::min(edge - 1, i0 + 1), p - float(i0)};
}

// Trilinear look-up in an RGB cube (3 floats per entry, red fastest): red first, then green, then blue.
void sampleCube(const float* cube, int edge, const AxisSample& r, const AxisSample& g, const AxisSample& b,
                float* out) {
    const std::size_t s = std::size_t(edge);
    const float* c = cube + (std::size_t(r.i0) + std::size_t(g.i0) * s + std::size_t(b.i0) * s * s) * 3;
    const std::size_t dr = std::size_t(r.i1 - r.i0) * 3;
    const std::size_t dg = std::size_t(g.i1 - g.i0) * s * 3;
    const std::size_t db = std::size_t(b.i1 - b.i0) * s * s * 3;
    for (std::size_t ch = 0; ch < 3; ++ch) {
        const float c00 = lerp(c[ch], c[dr + ch], r.f);
        const float c10 = lerp(c[dg + ch], c[dg + dr + ch], r.f);
        const float c01 = lerp(c[db + ch], c[db + dr + ch], r.f);
        const float c11 = lerp(c[db + dg + ch], c[db + dg + dr + ch], r.f);
        out[ch] = lerp(lerp(c00, c10, g.f), lerp(c01, c11, g.f), b.f);
    }
}

std::vector<float> downsample(const float* source, int from, int to) {
    std::vector<AxisSample> axis(static_cast<std::size_t>(to));
    for (int i = 0; i < to; ++i) {
        const float p = (float(i) / float(std::max(to - 1, 1))) * float(from - 1);
        const int i0 = int(p);
        axis[std::size_t(i)] = {i0, std::min(from - 1, i0 + 1), p - float(i0)};
    }
    std::vector<float> out(std::size_t(to) * std::size_t(to) * std::size_t(to) * 3, 0.0f);
    float* o = out.data();
    for (int b = 0; b < to; ++b) {
        for (int g = 0; g < to; ++g) {
            for (int r = 0; r < to; ++r) {
                sampleCube(source, from, axis[std::size_t(r)], axis[std::size_t(g)], axis[std::size_t(b)], o);
                o += 3;
            }
        }
    }
    return out;
}

// Linear interpolation in one channel of a 1D table (3 floats per row), input clamped to 0 … 1.
float applyShaper(const float* table, int rows, float value, int channel) {
    const AxisSample s = axisSample(std::clamp(value, 0.0f, 1.0f) * float(rows - 1), rows);
    return lerp(table[std::size_t(s.i0) * 3 + std::size_t(channel)],
                table[std::size_t(s.i1) * 3 + std::size_t(channel)], s.f);
}

// A cube of edge `edge` whose entries are the 1D table applied to the grid colours, followed by the 3D
// table when there is one (its input clamped to 0 … 1 as every cube look-up is).
std::vector<float> bakeShaper(const float* shaper, int shaperRows, const float* cube, int cubeEdge,
                              int edge) {
    std::vector<float> out(std::size_t(edge) * std::size_t(edge) * std::size_t(edge) * 3);
    std::vector<float> shaped(std::size_t(edge) * 3);
    for (int i = 0; i < edge; ++i) {
        const float grid = float(i) / float(edge - 1);
        for (int c = 0; c < 3; ++c) {
            shaped[std::size_t(i) * 3 + std::size_t(c)] = applyShaper(shaper, shaperRows, grid, c);
        }
    }
    float* o = out.data();
    for (int b = 0; b < edge; ++b) {
        for (int g = 0; g < edge; ++g) {
            for (int r = 0; r < edge; ++r) {
                const float sr = shaped[std::size_t(r) * 3 + 0];
                const float sg = shaped[std::size_t(g) * 3 + 1];
                const float sb = shaped[std::size_t(b) * 3 + 2];
                if (cube == nullptr) {
                    o[0] = sr;
                    o[1] = sg;
                    o[2] = sb;
                } else {
                    const float scale = float(cubeEdge - 1);
                    sampleCube(cube, cubeEdge, axisSample(std::clamp(sr, 0.0f, 1.0f) * scale, cubeEdge),
                               axisSample(std::clamp(sg, 0.0f, 1.0f) * scale, cubeEdge),
                               axisSample(std::clamp(sb, 0.0f, 1.0f) * scale, cubeEdge), o);
                }
                o += 3;
            }
        }
    }
    return out;
}

QByteArray floatBytes(const float* values, std::size_t count) {
    QByteArray bytes(qsizetype(count * sizeof(float)), Qt::Uninitialized);
    std::memcpy(bytes.data(), values, count * sizeof(float));
    return bytes;
}

// The reading rules over the file's text, fed in pieces that end at a line break.
class CubeTextReader {
public:
    explicit CubeTextReader(std::size_t textBytes) {
        // A data line takes at least six bytes ("0 0 0" and a break) for its three values, so this is the
        // most the text can hold; past a 160-cube the list grows as it fills.
        values.reserve(std::min<std::size_t>(textBytes / 2 + 3, std::size_t(160) * 160 * 160 * 3));
    }

    // False when the text is not UTF-8.
    bool feed(std::string_view text) {
        if (atStart) {
            atStart = false;
            if (text.size() >= 3 && std::memcmp(text.data(), "\xEF\xBB\xBF", 3) == 0) {
                text.remove_prefix(3);
            }
        }
        const auto* raw = reinterpret_cast<const unsigned char*>(text.data());
        if (!isValidUtf8(raw, raw + text.size())) {
            return false;
        }
        const char* cursor = text.data();
        const char* const end = cursor + text.size();
        while (cursor < end) {
            const std::string_view line = trimmed(nextLine(cursor, end));
            if (line.empty() || line.front() == '#') {
                continue;
            }
            const char first = upperAscii(line.front());
            if (first == 'T' || first == 'D' || first == 'L' || first == '3') {
                if (startsWithUpper(line, "TITLE") || startsWithUpper(line, "DOMAIN_")) {
                    continue;
                }
                if (startsWithUpper(line, "LUT_3D_SIZE") || startsWithUpper(line, "3DLUTSIZE")) {
                    parseSizeLine(line, size3D);
                    continue;
                }
                if (startsWithUpper(line, "LUT_1D_SIZE")) {
                    parseSizeLine(line, size1D);
                    continue;
                }
            }
            float numbers[3];
            if (parseDataLine(line, numbers) == 3) {
                values.push_back(numbers[0]);
                values.push_back(numbers[1]);
                values.push_back(numbers[2]);
            }
        }
        return true;
    }

    CubeLUTResult finish();

private:
    bool atStart = true;
    std::int64_t size3D = 0;
    std::int64_t size1D = 0;
    std::vector<float> values;
};

CubeLUTResult CubeTextReader::finish() {
    const bool has3D = size3D >= 2;
    const bool has1D = size1D >= 2;
    if (!has3D && !has1D) {
        return LUTParseError::missingSize;
    }
    std::int64_t needed3D = 0;
    std::int64_t needed1D = 0;
    std::int64_t needed = 0;
    if ((has3D && !checkedCube(size3D, needed3D)) ||
        (has1D && __builtin_mul_overflow(size1D, 3, &needed1D)) ||
        __builtin_add_overflow(needed1D, needed3D, &needed)) {
        return LUTParseError::incomplete;
    }
    if (std::int64_t(values.size()) < needed) {
        return LUTParseError::incomplete;
    }

    // 1D rows come first (as shaper-bearing files write them), then the 3D rows; extra rows are dropped.
    CubeLUT lut;
    std::vector<float> source;
    if (has1D) {
        const int edge = has3D ? std::max(int(size3D), CubeLUT::bakedSize) : CubeLUT::bakedSize;
        source = bakeShaper(values.data(), int(size1D), has3D ? values.data() + needed1D : nullptr,
                            int(size3D), edge);
        lut.sourceSize = edge;
    } else {
        values.resize(std::size_t(needed3D));
        source = std::move(values);
        lut.sourceSize = int(size3D);
    }
    lut.sourceData = floatBytes(source.data(), source.size());

    std::vector<float> resampled;
    const float* cube = source.data();
    lut.size = lut.sourceSize;
    if (lut.sourceSize > CubeLUT::maximumSize) {
        resampled = downsample(source.data(), lut.sourceSize, CubeLUT::maximumSize);
        cube = resampled.data();
        lut.size = CubeLUT::maximumSize;
    }
    const std::size_t entryCount = std::size_t(lut.size) * std::size_t(lut.size) * std::size_t(lut.size);
    lut.data = QByteArray(qsizetype(entryCount * 4 * sizeof(float)), Qt::Uninitialized);
    auto* rgba = reinterpret_cast<float*>(lut.data.data());
    for (std::size_t i = 0; i < entryCount; ++i) {
        rgba[i * 4 + 0] = cube[i * 3 + 0];
        rgba[i * 4 + 1] = cube[i * 3 + 1];
        rgba[i * 4 + 2] = cube[i * 3 + 2];
        rgba[i * 4 + 3] = 1.0f;
    }
    return lut;
}

CubeLUTResult loadFile(const QString& path);

} // namespace

CubeLUTResult CubeLUT::load(const QString& path) {
    // A file far larger than memory is not a LUT anyone can use; it must not take the program down.
    try {
        return loadFile(path);
    } catch (const std::bad_alloc&) {
        return LUTParseError::unreadable;
    }
}

CubeLUTResult CubeLUT::parse(std::string_view text) {
    try {
        CubeTextReader reader(text.size());
        if (!reader.feed(text)) {
            return LUTParseError::unreadable;
        }
        return reader.finish();
    } catch (const std::bad_alloc&) {
        return LUTParseError::unreadable;
    }
}

namespace {

CubeLUTResult loadFile(const QString& path) {
    // Only regular files: a pipe or a device would block or never end.
    const QFileInfo info(path);
    if (!info.isFile()) {
        return LUTParseError::unreadable;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return LUTParseError::unreadable;
    }
    // Read in pieces that end at a line break rather than holding the whole text: a large cube then costs
    // one small buffer, not a second copy of the file.
    CubeTextReader reader(std::size_t(std::max<qint64>(info.size(), 0)));
    std::vector<char> buffer(std::size_t(1) << 20);
    std::size_t filled = 0;
    for (;;) {
        const qint64 got = file.read(buffer.data() + filled, qint64(buffer.size() - filled));
        if (got < 0) {
            return LUTParseError::unreadable;
        }
        filled += std::size_t(got);
        const bool atEnd = got == 0;
        std::size_t cut = filled;
        if (!atEnd) {
            // Bytes 0x0A … 0x0D never occur inside a multi-byte letter, so a piece ending there is whole.
            while (cut > 0 && !(buffer[cut - 1] >= 0x0A && buffer[cut - 1] <= 0x0D)) {
                --cut;
            }
            if (cut == 0) {
                if (filled == buffer.size()) {
                    buffer.resize(buffer.size() * 2); // one line longer than the buffer
                }
                continue;
            }
        }
        if (!reader.feed(std::string_view(buffer.data(), cut))) {
            return LUTParseError::unreadable;
        }
        if (atEnd) {
            break;
        }
        std::memmove(buffer.data(), buffer.data() + cut, filled - cut);
        filled -= cut;
    }
    return reader.finish();
}

} // namespace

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
