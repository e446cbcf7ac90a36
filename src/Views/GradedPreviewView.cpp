/*
 * Supplies the grade for painting and for the histogram, and schedules a render when the grade or
 * the comparison changes. During a comparison painting gets no grade, while the histogram still
 * gets the current one.
 */
#include "Views/GradedPreviewView.h"

#include "Player/ClipPreviewPlayer.h"

GradedPreviewView::GradedPreviewView(ClipPreviewPlayer* player, QWidget* parent,
                                     std::optional<PreviewRenderer::Path> path)
    : VideoFrameView(player, previewMaxDimension, parent, path) {}

void GradedPreviewView::setGrade(PreviewGrade grade) {
    grade_ = std::move(grade);
    // The histogram follows the grade but not the comparison, so setCompareOriginal has no need of
    // this.
    invalidateHistogram();
    scheduleRender();
}

void GradedPreviewView::setCompareOriginal(bool value) {
    if (value == compareOriginal_) {
        return;
    }
    compareOriginal_ = value;
    scheduleRender();
}

std::optional<PreviewGrade> GradedPreviewView::gradeForPaint() {
    if (player() == nullptr) {
        return std::nullopt;
    }
    // Painting without a LUT ends the earlier failure, so a later one is signalled again.
    if (!grade_.lut) {
        lutFailureReported_ = false;
    }
    if (compareOriginal_) {
        return std::nullopt;
    }
    return grade_;
}

std::optional<PreviewGrade> GradedPreviewView::gradeForHistogram() {
    if (player() == nullptr) {
        return std::nullopt;
    }
    return grade_;
}

void GradedPreviewView::lutFailed() {
    if (!lutFailureReported_) {
        lutFailureReported_ = true;
        emit lutUnavailable();
    }
}
