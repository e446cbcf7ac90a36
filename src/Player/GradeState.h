#pragma once

#include "Grading/CubeLUT.h"
#include "Grading/GradeDefinition.h"
#include "Models/Grade.h"

#include <mutex>
#include <optional>

// The grade the live view applies to every frame of one player. The renderer reads it once per frame from
// its own call path while the model writes it, so the grade and the LUT only ever change and are read
// together.
class GradeState {
public:
    struct Values {
        Grade grade;
        std::optional<CubeLUT> lut;
        // The preview's maths or the export's (Preview ▸ Show Export Colours).
        GradeDefinition::Choice choice;
    };

    GradeState() = default;
    GradeState(const GradeState&) = delete;
    GradeState& operator=(const GradeState&) = delete;

    // The grade and the LUT as one consistent set; the LUT's tables are shared, not copied.
    Values snapshot() const;
    // The one write path: replaces the grade and the LUT at once.
    void assign(Values values);

private:
    mutable std::mutex lock_;
    Values values_;
};
