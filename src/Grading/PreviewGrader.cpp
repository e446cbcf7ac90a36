/*
 * Keeps one optional table and grades the still through it on request: setLUT replaces the table,
 * render reads it together with the source image and changes neither.
 */
#include "Grading/PreviewGrader.h"

#include "Grading/GradePipeline.h"

void PreviewGrader::setLUT(const std::optional<QString>& path) {
    // Dropped before loading, so a file that fails does not leave the former table in use.
    lut_.reset();
    if (!path) {
        return;
    }
    CubeLUTResult loaded = CubeLUT::load(*path);
    if (auto* cube = std::get_if<CubeLUT>(&loaded)) {
        lut_ = std::move(*cube);
    }
}

std::optional<QImage> PreviewGrader::render(const Grade& grade, const GradeDefinition::Choice& choice) const {
    if (!sourceImage) {
        return std::nullopt;
    }
    // A loaded table alone is reason enough to render, even with every grade value neutral.
    if (grade.isNeutralForPreview() && !lut_) {
        return std::nullopt;
    }
    if (sourceImage->width() <= 1 || sourceImage->height() <= 1) {
        return std::nullopt;
    }
    // Re-grading follows a moving slider, so the rows are shared among all cores.
    const FloatImage graded =
        GradePipeline::apply(FloatImage::fromQImage(*sourceImage), grade, lut_ ? &*lut_ : nullptr,
                             GradePipeline::availableThreads(), choice);
    QImage image = graded.toQImage();
    if (image.isNull()) {
        return std::nullopt;
    }
    return image;
}
