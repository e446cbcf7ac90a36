#include "Grading/CubeText.h"

#include <QByteArrayView>

#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool isSeparator(char c) {
    return isBlank(c) || c == ',';
}

bool startsWithKeyword(std::string_view line, std::string_view upperKeyword) {
    if (line.size() < upperKeyword.size()) {
        return false;
    }
    for (std::size_t i = 0; i < upperKeyword.size(); ++i) {
        const char c = line[i];
        if ((c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c) != upperKeyword[i]) {
            return false;
        }
    }
    return true;
}

// The bytes that may begin a line break.
bool mayBreak(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 0x0A && u <= 0x0D) || u == 0xC2 || u == 0xE2;
}

// No byte that could begin a break other than LF. One pass without an early exit, which the compiler
// turns into vector code.
bool onlyLineFeeds(std::string_view text) {
    unsigned char other = 0;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        other |= static_cast<unsigned char>(static_cast<unsigned char>(u - 0x0B) < 3) |
                 static_cast<unsigned char>(u == 0xC2) | static_cast<unsigned char>(u == 0xE2);
    }
    return other == 0;
}

// The length of the line break at `p`, 0 when there is none: LF, VT, FF, CR, NEL, LS and PS. CR LF gives
// an empty line between, which is skipped like any blank line.
std::size_t lineBreakAt(std::string_view text, std::size_t p) {
    const auto c = static_cast<unsigned char>(text[p]);
    if (c >= 0x0A && c <= 0x0D) {
        return 1;
    }
    if (c == 0xC2 && text.size() - p >= 2 && static_cast<unsigned char>(text[p + 1]) == 0x85) {
        return 2;
    }
    if (c == 0xE2 && text.size() - p >= 3 && static_cast<unsigned char>(text[p + 1]) == 0x80 &&
        (static_cast<unsigned char>(text[p + 2]) == 0xA8 ||
         static_cast<unsigned char>(text[p + 2]) == 0xA9)) {
        return 3;
    }
    return 0;
}

std::string_view trimmed(std::string_view line) {
    while (!line.empty() && isBlank(line.front())) {
        line.remove_prefix(1);
    }
    while (!line.empty() && isBlank(line.back())) {
        line.remove_suffix(1);
    }
    return line;
}

// The common form, a plain decimal of at most eight digits, in one pass: below 2^24 the digits and the
// power of ten are exact floats, so one division rounds as from_chars does. Anything else is left to
// from_chars, which on its own would be most of the reading time.
bool plainDecimal(const char*& p, const char* end, float& out) {
    constexpr float powersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f};
    const char* q = p;
    const bool negative = q < end && *q == '-';
    q += negative ? 1 : 0;
    // Digits beyond eight may wrap the sum; such a number is refused below.
    std::uint64_t mantissa = 0;
    const char* integer = q;
    for (; q < end && unsigned(*q - '0') < 10; ++q) {
        mantissa = mantissa * 10 + unsigned(*q - '0');
    }
    const auto integerDigits = q - integer;
    std::ptrdiff_t fractionDigits = 0;
    if (q < end && *q == '.') {
        const char* fraction = ++q;
        for (; q < end && unsigned(*q - '0') < 10; ++q) {
            mantissa = mantissa * 10 + unsigned(*q - '0');
        }
        fractionDigits = q - fraction;
    }
    const auto digits = integerDigits + fractionDigits;
    if (digits == 0 || digits > 8 || mantissa >= (1U << 24) || (q < end && (*q == 'e' || *q == 'E'))) {
        return false;
    }
    const float value = float(mantissa) / powersOfTen[fractionDigits];
    out = negative ? -value : value;
    p = q;
    return true;
}

// A number as .cube files write it, decimal or scientific with optional sign (NaN and infinity included),
// after any separators and ending at a separator or the end of the line; `p` then points past it.
bool scanNumber(const char*& p, const char* end, float& out) {
    while (p < end && isSeparator(*p)) {
        ++p;
    }
    const char* first = p;
    if (first < end && *first == '+') {
        ++first;
        if (first == end || *first == '-' || *first == '+') {
            return false;
        }
    }
    if (const char* q = first; plainDecimal(q, end, out) && (q == end || isSeparator(*q))) {
        p = q;
        return true;
    }
    std::from_chars_result parsed = std::from_chars(first, end, out);
    if (parsed.ec == std::errc::result_out_of_range) {
        // Too small for a float: the nearest float (0 or subnormal); too large becomes infinity.
        double wide = 0;
        parsed = std::from_chars(first, end, wide);
        out = float(wide);
    }
    if (parsed.ec != std::errc() || (parsed.ptr < end && !isSeparator(*parsed.ptr))) {
        return false;
    }
    p = parsed.ptr;
    return true;
}

// Only separators and perhaps a comment are left.
bool atLineEnd(const char* p, const char* end) {
    while (p < end && isSeparator(*p)) {
        ++p;
    }
    return p == end || *p == '#';
}

// Exactly `count` numbers, none of them NaN or infinite (corrupted data, not colours), then the line's end.
bool readNumbers(const char* p, const char* end, int count, float* out) {
    for (int i = 0; i < count; ++i) {
        if (!scanNumber(p, end, out[i]) || !std::isfinite(out[i])) {
            return false;
        }
    }
    return atLineEnd(p, end);
}

bool readNumbers(std::string_view rest, int count, float* out) {
    return readNumbers(rest.data(), rest.data() + rest.size(), count, out);
}

// The last word of a size line as a decimal integer with optional sign.
std::optional<std::int64_t> sizeValue(std::string_view line) {
    std::size_t begin = line.size();
    while (begin > 0 && !isBlank(line[begin - 1])) {
        --begin;
    }
    std::string_view word = line.substr(begin);
    if (!word.empty() && word.front() == '+') {
        word.remove_prefix(1);
        if (word.empty() || word.front() == '-') {
            return std::nullopt;
        }
    }
    std::int64_t value = 0;
    const auto [stop, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (word.empty() || error != std::errc() || stop != word.data() + word.size()) {
        return std::nullopt;
    }
    return value;
}

// Input ranges as the file states them; DOMAIN_ lines belong to the 1D table when there is one.
struct DeclaredDomains {
    std::optional<CubeDomain> domain;
    std::optional<CubeDomain> range1D;
    std::optional<CubeDomain> range3D;
    bool malformed = false;

    void readDomainLine(std::string_view rest, bool isMax) {
        CubeDomain& target = domain ? *domain : domain.emplace();
        if (!readNumbers(rest, 3, isMax ? target.max.data() : target.min.data())) {
            malformed = true;
        }
    }

    // Size and range lines; TITLE and the keywords of other programs are skipped.
    void readKeywordLine(std::string_view line, CubeText& text) {
        if (startsWithKeyword(line, "LUT_3D_SIZE") || startsWithKeyword(line, "3DLUTSIZE")) {
            text.size3D = sizeValue(line).value_or(text.size3D);
        } else if (startsWithKeyword(line, "LUT_1D_SIZE")) {
            text.size1D = sizeValue(line).value_or(text.size1D);
        } else if (startsWithKeyword(line, "DOMAIN_MIN") || startsWithKeyword(line, "DOMAIN_MAX")) {
            readDomainLine(line.substr(10), startsWithKeyword(line, "DOMAIN_MAX"));
        } else if (startsWithKeyword(line, "LUT_3D_INPUT_RANGE")) {
            readRangeLine(line.substr(18), range3D);
        } else if (startsWithKeyword(line, "LUT_1D_INPUT_RANGE")) {
            readRangeLine(line.substr(18), range1D);
        }
    }

    void readRangeLine(std::string_view rest, std::optional<CubeDomain>& target) {
        float bounds[2] = {0, 0};
        if (!readNumbers(rest, 2, bounds)) {
            malformed = true;
            return;
        }
        target.emplace();
        target->min.fill(bounds[0]);
        target->max.fill(bounds[1]);
    }
};

} // namespace

bool CubeDomain::isValid() const {
    for (int c = 0; c < 3; ++c) {
        if (!std::isfinite(min[std::size_t(c)]) || !std::isfinite(max[std::size_t(c)]) ||
            !(min[std::size_t(c)] < max[std::size_t(c)]) ||
            !std::isfinite(max[std::size_t(c)] - min[std::size_t(c)])) {
            return false;
        }
    }
    return true;
}

float CubeDomain::position(float value, int channel) const {
    const auto c = std::size_t(channel);
    const float p = (value - min[c]) / (max[c] - min[c]);
    // Written so that NaN lands on 0.
    return p > 0.0f ? (p < 1.0f ? p : 1.0f) : 0.0f;
}

std::variant<CubeText, LUTParseError> CubeText::read(std::string_view text) {
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    if (!QByteArrayView(text.data(), qsizetype(text.size())).isValidUtf8()) {
        return LUTParseError::unreadable;
    }
    CubeText result;
    // A data line takes at least six bytes ("0 0 0" and a break) for its three values.
    result.values.reserve(text.size() / 2 + 3);
    DeclaredDomains domains;
    std::size_t start = 0;
    // Most files end their lines with LF alone: memchr finds those.
    const bool lineFeedsOnly = onlyLineFeeds(text);
    while (start < text.size()) {
        std::size_t end = start;
        std::size_t breakLength = 1;
        if (lineFeedsOnly) {
            const void* lineFeed = std::memchr(text.data() + start, '\n', text.size() - start);
            end = lineFeed != nullptr ? std::size_t(static_cast<const char*>(lineFeed) - text.data())
                                      : text.size();
        } else {
            for (; end < text.size(); ++end) {
                if (mayBreak(text[end]) && (breakLength = lineBreakAt(text, end)) != 0) {
                    break;
                }
            }
        }
        const std::string_view line = trimmed(text.substr(start, end - start));
        start = end + breakLength;
        if (line.empty() || line.front() == '#') {
            continue;
        }
        // Rows first: they are nearly every line.
        const char* p = line.data();
        const char* const lineEnd = p + line.size();
        float row[3];
        if (!scanNumber(p, lineEnd, row[0])) {
            domains.readKeywordLine(line, result);
        } else if (std::isfinite(row[0]) && readNumbers(p, lineEnd, 2, row + 1)) {
            result.values.insert(result.values.end(), row, row + 3);
        } else {
            return LUTParseError::badRow;
        }
    }
    if (domains.malformed) {
        return LUTParseError::badDomain;
    }
    const bool domainIs1D = result.size1D >= 2;
    result.domain1D = domains.range1D.value_or(domainIs1D && domains.domain ? *domains.domain : CubeDomain());
    result.domain3D =
        domains.range3D.value_or(!domainIs1D && domains.domain ? *domains.domain : CubeDomain());
    if (!result.domain1D.isValid() || !result.domain3D.isValid()) {
        return LUTParseError::badDomain;
    }
    return result;
}
