#pragma once

#include "Models/ClipItem.h"
#include "Views/VideoFrameView.h"

#include <QWidget>

#include <optional>

class AppModel;
class GradedPreviewView;
class HistogramView;
class QAction;
class LiveSlider;
class PreviewPicture;
class QLabel;
class QProgressBar;
class QPushButton;
class WatermarkPlacementView;

// The selected clip's picture: live and graded while it plays, else a still, else a placeholder; held
// down, the picture shows the original. Below it the playback bar and the way to the trim editor. Every
// action is an operation of the preview controller (or the export check); every state shown is theirs or
// the model's.
class PreviewPane : public QWidget {
    Q_OBJECT

public:
    explicit PreviewPane(AppModel& model, QWidget* parent = nullptr);

    // What the pane shows, for the window and the tests.
    bool showingOriginal() const { return showingOriginal_; }
    GradedPreviewView* liveView() const { return live_; }
    WatermarkPlacementView* overlay() const { return overlay_; }
    QWidget* picture() const;
    PreviewPicture* pictureArea() const;
    HistogramView* histogramView() const { return histogram_; }
    QPushButton* splitButton() const { return splitButton_; }

    // The preview's commands, for the window's Preview menu: the split comparison (key S) and the
    // histogram under the picture.
    QAction* splitAction() const { return splitAction_; }
    QAction* histogramAction() const { return histogramAction_; }
    QAction* checkExportAction() const { return checkExportAction_; }
    // Checkable: the preview graded with the export's maths (the preview's showsExportColours()).
    QAction* exportColoursAction() const { return exportColoursAction_; }
    QPushButton* checkExportButton() const { return checkExportButton_; }
    // "Export against the preview: …" while the export's frame is shown, else empty.
    QString proofText() const;
    // The export's frame against the preview's, once measured.
    std::optional<VideoFrameView::Difference> proofDifference() const { return proofDifference_; }
    bool isSplit() const;
    // Where the split's divider lies, as a share of the picture's width.
    double splitShare() const { return splitShare_; }
    void setSplitShare(double share);
    LiveSlider* scrubber() const { return scrubber_; }
    QPushButton* trimButton() const { return trim_; }
    QWidget* playbackBar() const { return bar_; }
    QPushButton* playButton() const { return play_; }
    // The playhead and length beside the scrubber ("0:01.0 / 0:05.0").
    QString timeText() const;
    QString badgeText() const;
    // The placeholder's text while neither a live picture nor a still is shown.
    std::optional<QString> placeholderText() const;

    // The scrubber runs from the in point: the clock's seconds past it, 0 without a clip.
    static double timelineSeconds(const std::optional<ClipItem>& clip, double clockSeconds);
    // The scrubber's end: the trimmed duration, else the duration, else 0 (the caller raises it to 0.01).
    static double timelineLength(const std::optional<ClipItem>& clip);
    // "1:02.3 / 5:30.0", or "—" while the clip's length is not known.
    static QString timeLabel(const std::optional<ClipItem>& clip, double clockSeconds);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();
    void refreshTime();
    void setShowingOriginal(bool value);

    AppModel& model_;
    bool showingOriginal_ = false;
    QLabel* spinnerLabel_ = nullptr;
    QProgressBar* spinner_ = nullptr;
    PreviewPicture* picture_ = nullptr;
    GradedPreviewView* live_ = nullptr;
    WatermarkPlacementView* overlay_ = nullptr;
    QLabel* badge_ = nullptr;
    QWidget* bar_ = nullptr;
    QPushButton* play_ = nullptr;
    QPushButton* playAll_ = nullptr;
    LiveSlider* scrubber_ = nullptr;
    QLabel* time_ = nullptr;
    QPushButton* trim_ = nullptr;
    QLabel* trimText_ = nullptr;
    QPushButton* splitButton_ = nullptr;
    QAction* splitAction_ = nullptr;
    QAction* histogramAction_ = nullptr;
    QAction* checkExportAction_ = nullptr;
    QAction* exportColoursAction_ = nullptr;
    QPushButton* checkExportButton_ = nullptr;
    QLabel* proofLabel_ = nullptr;
    void showProofDifference(double meanDifference, int percentile99);
    std::optional<VideoFrameView::Difference> proofDifference_;
    void proofChanged();
    HistogramView* histogram_ = nullptr;
    double splitShare_ = 0.5;
};
