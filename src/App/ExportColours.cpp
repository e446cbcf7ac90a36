/*
 * Passes on the maths asked for and derives the luma weights from the clip's colour space, handing
 * on an unknown width or height as 0.
 */
#include "App/ExportColours.h"

#include "Engine/FilterGraph.h"

GradeDefinition::Choice gradeChoiceFor(const ClipItem& clip, GradeDefinition::Maths maths) {
    GradeDefinition::Choice choice;
    choice.maths = maths;
    const QString colorSpace =
        clip.colour.isHdr()
            ? QStringLiteral("bt709")
            : filters::effectiveColorSpace(clip.colorSpace, clip.width.value_or(0), clip.height.value_or(0));
    choice.yuvLuma = GradeDefinition::lumaWeightsOf(filters::yuvMatrix(colorSpace));
    return choice;
}
