#pragma once

#include "Grading/GradeDefinition.h"
#include "Models/ClipItem.h"

// The grade definition a clip's pictures are drawn with: the preview's maths, or with Show Export Colours
// the export's, with the YUV matrix its chain takes the clip's picture through (an HDR clip's is BT.709,
// as it is tone-mapped first; an untagged clip's is guessed from its size, as the export guesses it).
GradeDefinition::Choice gradeChoiceFor(const ClipItem& clip, GradeDefinition::Maths maths);
