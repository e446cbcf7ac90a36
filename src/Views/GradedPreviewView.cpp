#include "Views/GradedPreviewView.h"

#include "Player/ClipPreviewPlayer.h"

GradedPreviewView::GradedPreviewView(ClipPreviewPlayer* player, QWidget* parent,
                                     std::optional<PreviewRenderer::Path> path)
    : VideoFrameView(player, previewMaxDimension, parent, path) {
    if (player != nullptr) {
        connect(player, &ClipPreviewPlayer::gradeChanged, this, [this] {
            invalidateHistogram();
            scheduleRender();
        });
    }
}

void GradedPreviewView::setCompareOriginal(bool value) {
    if (value == compareOriginal_) {
        return;
    }
    compareOriginal_ = value;
    scheduleRender();
}

std::optional<GradeState::Values> GradedPreviewView::gradeForPaint() {
    if (player() == nullptr) {
        return std::nullopt;
    }
    GradeState::Values values = player()->grade().snapshot();
    if (!values.lut) {
        lutFailureReported_ = false;
    }
    if (compareOriginal_) {
        return std::nullopt;
    }
    return values;
}

std::optional<GradeState::Values> GradedPreviewView::gradeForHistogram() {
    if (player() == nullptr) {
        return std::nullopt;
    }
    return player()->grade().snapshot();
}

void GradedPreviewView::lutFailed() {
    if (!lutFailureReported_) {
        lutFailureReported_ = true;
        emit lutUnavailable();
    }
}
