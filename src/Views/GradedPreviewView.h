#pragma once

#include "Views/VideoFrameView.h"

// The main preview's live picture: the player's frames graded with the grade it is given, or as they are
// while the comparison is held. A grade change redraws the current frame at once, also while paused.
class GradedPreviewView : public VideoFrameView {
    Q_OBJECT

public:
    // Frames are graded at no more than this many pixels on their longest side.
    static constexpr int previewMaxDimension = 1280;

    explicit GradedPreviewView(ClipPreviewPlayer* player, QWidget* parent = nullptr,
                               std::optional<PreviewRenderer::Path> path = std::nullopt);

    // The grade the frames are drawn with; the current frame is drawn again at once.
    void setGrade(PreviewGrade grade);
    bool compareOriginal() const { return compareOriginal_; }
    void setCompareOriginal(bool value);

signals:
    // The grade's LUT could not be put on the GPU: the picture is shown ungraded. Once per such LUT.
    void lutUnavailable();

protected:
    std::optional<PreviewGrade> gradeForPaint() override;
    std::optional<PreviewGrade> gradeForHistogram() override;
    void lutFailed() override;

private:
    PreviewGrade grade_;
    bool compareOriginal_ = false;
    bool lutFailureReported_ = false;
};
