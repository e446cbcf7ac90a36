// libFuzzer entry for the .cube reader: any bytes must give a LUT that keeps its invariants, or an error;
// never a crash, a hang or memory out of proportion to the input.
#include "Grading/CubeLUT.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const CubeLUTResult result = CubeLUT::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    const auto* lut = std::get_if<CubeLUT>(&result);
    if (lut == nullptr) {
        return 0;
    }
    const std::size_t n = std::size_t(lut->size);
    const std::size_t source = std::size_t(lut->sourceSize);
    if (n < 2 || n > std::size_t(CubeLUT::maximumSize) || lut->entries().size() != n * n * n * 4 ||
        lut->sourceEntries().size() != source * source * source * 3 || (source <= 64 && source != n)) {
        __builtin_trap();
    }
    // The table read from the text takes at most two bytes per input byte; a baked 1D table or input range
    // adds one cube of at most the largest edge (an input range may need more than the baked size to have a
    // point at its edge).
    const std::size_t baked =
        std::size_t(CubeLUT::maximumSize) * CubeLUT::maximumSize * CubeLUT::maximumSize * 12;
    if (std::size_t(lut->sourceData.size()) > 2 * size + baked) {
        __builtin_trap();
    }
    const auto entries = lut->entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!std::isfinite(entries[i]) || (i % 4 == 3 && entries[i] != 1.0f)) {
            __builtin_trap();
        }
    }
    return 0;
}
