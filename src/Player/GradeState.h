#pragma once

#include "Grading/CubeLUT.h"

#include <mutex>
#include <optional>

// The grade the live view applies to every frame of one player. The renderer reads it once per frame from
// its own call path while the model writes it, so the five values only ever change and are read together.
class GradeState {
public:
    struct Values {
        double exposure = 0;    // stops
        double contrast = 1;    // factor around 1
        double saturation = 1;  // factor around 1
        double temperature = 0; // white-balance shift, ±250 is full strength
        std::optional<CubeLUT> lut;
    };

    GradeState() = default;
    GradeState(const GradeState&) = delete;
    GradeState& operator=(const GradeState&) = delete;

    // All five values as one consistent set; the LUT's tables are shared, not copied.
    Values snapshot() const;
    // The one write path: replaces all five values at once.
    void assign(Values values);

private:
    mutable std::mutex lock_;
    Values values_;
};
