#pragma once

#include "Grading/CubeLUT.h"
#include "Grading/GradeDefinition.h"
#include "Models/Grade.h"

#include <optional>

// The grade the live view applies to every frame: the slider values and the LUT, which only ever change
// together. The LUT's tables are shared between copies, not copied.
struct PreviewGrade {
    Grade grade;
    std::optional<CubeLUT> lut;
    // The preview's maths or the export's (Preview ▸ Show Export Colours).
    GradeDefinition::Choice choice;
};
