#pragma once

#include "Grading/LUTParseError.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

// The input range a table covers, per channel: an input at `min` looks up the first entry, one at `max`
// the last.
struct CubeDomain {
    std::array<float, 3> min{0, 0, 0};
    std::array<float, 3> max{1, 1, 1};

    bool isUnit() const {
        return min == std::array<float, 3>{0, 0, 0} && max == std::array<float, 3>{1, 1, 1};
    }
    // Every channel finite with min below max.
    bool isValid() const;
    // Where `value` of `channel` falls in the table, 0 … 1.
    float position(float value, int channel) const;
};

// What a .cube file says, before any table is built from it: the sizes it declares, the input ranges and
// the rows of numbers in file order (1D rows first where there is a 1D table).
struct CubeText {
    std::int64_t size3D = 0;
    std::int64_t size1D = 0;
    CubeDomain domain3D;
    CubeDomain domain1D;
    std::vector<float> values; // three per row

    // The text rules: lines end at any line break, blank lines and # comments are skipped, keywords are
    // matched case-blind, and a line that starts with a number is a row of exactly three numbers.
    static std::variant<CubeText, LUTParseError> read(std::string_view text);
};
