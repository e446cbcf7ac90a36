/*
 * Brings the pane in line with the preview controller, its clock, the export check and the
 * exporter. refresh() first chooses the picture (live view, still or placeholder), then derives
 * the badge, the divider and the histogram from that choice, and last sets up the playback bar. It
 * ends in refreshTime(), which also runs alone when the clock moves. Because the state is worked
 * out anew and not changed step by step, the order in which signals arrive does not matter.
 */
#include "Views/PreviewPane.h"

#include "App/AppModel.h"
#include "App/ExportCheck.h"
#include "App/ExportController.h"
#include "App/PreviewClock.h"
#include "App/PreviewController.h"
#include "Models/TimeFormatting.h"
#include "Views/GradedPreviewView.h"
#include "Views/HistogramView.h"
#include "Views/Icons.h"
#include "Views/LiveSlider.h"
#include "Views/PreviewPicture.h"
#include "Views/TextLabel.h"
#include "Views/WatermarkPlacementView.h"

#include <QAction>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

void PreviewPane::refresh() {
    const PreviewController& preview = model_.preview();
    const PreviewClock& clock = preview.clock();
    // The readouts are the shown clip's: during a run the selection moves on without it.
    const auto clip = preview.shownClip();
    const bool converting = model_.exporter().isConverting();
    spinner_->setVisible(preview.isMakingStill());

    // The picture: live, else a still (the original while held), else the placeholder.
    const bool live = clock.isPlayable() && live_ != nullptr;
    const auto graded = preview.gradedStill();
    const auto source = preview.sourceStill();
    // Each side falls back on the other: while only the source still is there it stands in for the
    // graded one, and the other way round while held.
    std::optional<QImage> still = showingOriginal_ ? (source ? source : graded) : (graded ? graded : source);
    if (live) {
        live_->setCompareOriginal(showingOriginal_);
        live_->setVisible(true);
        // Keeps the live view beneath the overlay and the badge, its siblings.
        live_->lower();
        // The picture paints a still or placeholder of its own whenever it has one, so both are
        // cleared while the live view covers it.
        picture_->setStill(std::nullopt);
        picture_->setPlaceholder(std::nullopt);
    } else {
        if (live_ != nullptr) {
            live_->setVisible(false);
        }
        picture_->setStill(still);
        const auto problem = preview.problem();
        // A still wins over a problem's text, and that text over the general hints.
        picture_->setPlaceholder(still     ? std::nullopt
                                 : problem ? problem
                                           : std::optional<QString>(model_.clips().isEmpty()
                                                                        ? tr("Add clips to see a preview")
                                                                        : tr("Loading preview…")));
    }
    const bool decorated = live || still.has_value();
    overlay_->setVisible(decorated);
    badge_->setVisible(decorated);
    // Held, the whole picture is the original; in a split the badge names both sides.
    const auto& proof = model_.exportCheck().proof();
    // An export frame forces the split even with the action off; holding for the original suspends
    // either.
    const bool split = (isSplit() || proof.has_value()) && !showingOriginal_;
    badge_->setText(showingOriginal_ ? tr("Original")
                    : proof          ? tr("Export | Preview")
                    : split          ? tr("Original | Graded")
                                     : tr("Graded"));
    // The size has to follow the new text before the badge is placed, as its corner is worked out
    // from that size.
    badge_->adjustSize();
    picture_->placeBadge();
    const std::optional<double> share = split ? std::optional<double>(splitShare_) : std::nullopt;
    if (live_ != nullptr) {
        live_->setSplit(share);
    }
    // For a still, the export's frame takes the source's place left of the divider.
    picture_->setSplit(share, proof ? proof : source);
    // Nothing of a clip that cannot be read can be checked, scrubbed or trimmed.
    const bool readable = !preview.problem().has_value();
    const bool canCheck = clip.has_value() && clip->duration && readable && !converting &&
                          !clock.isPlaying() && !model_.exportCheck().isChecking();
    checkExportAction_->setEnabled(canCheck);
    checkExportButton_->setEnabled(canCheck);

    const bool histogram = histogramAction_->isChecked() && decorated;
    histogram_->setVisible(histogram);
    if (live_ != nullptr) {
        // The live view measures only while its frames are on screen; otherwise the block below
        // fills the histogram.
        live_->setHistogramEnabled(histogram && live);
    }
    // A graded still 1280 wide is reduced to 256, one 200 wide keeps its width. With only a source
    // still the histogram is emptied.
    if (histogram && !live) {
        // A still's histogram, from a reduced copy as the live view's is.
        histogram_->setHistogram(graded ? std::optional<RGBHistogram>(RGBHistogram::of(graded->scaledToWidth(
                                              std::min(graded->width(), 256), Qt::FastTransformation)))
                                        : std::nullopt);
    }

    bar_->setVisible(clip.has_value());
    play_->setIcon(Icons::icon(clock.isPlaying() ? Icons::Symbol::pause : Icons::Symbol::play));
    play_->setEnabled(clock.isPlayable() && !converting);
    play_->setAccessibleName(clock.isPlaying() ? tr("Pause") : tr("Play"));
    play_->setToolTip(clock.isPlayable() ? (clock.isPlaying() ? tr("Pause") : tr("Play"))
                                         : tr("This format can\u2019t be played live; scrub the timeline for "
                                              "stills"));
    const bool playingAll = preview.isPlayingAll();
    playAll_->setIcon(Icons::icon(playingAll ? Icons::Symbol::stop : Icons::Symbol::playAll));
    // setChecked() does not emit clicked(), so following the state here starts or stops nothing.
    playAll_->setChecked(playingAll);
    playAll_->setEnabled(!model_.clips().isEmpty() && !converting);
    playAll_->setToolTip(playingAll ? tr("Stop playing all clips") : tr("Play every clip in list order"));
    playAll_->setAccessibleName(playingAll ? tr("Stop Play All") : tr("Play All"));
    const double length = timelineLength(clip);
    // The lower bound keeps the range from collapsing to nothing when the length is 0; the
    // scrubber is then disabled as well.
    scrubber_->setRange(0, std::max(length, 0.01));
    scrubber_->setEnabled(!converting && readable && length > 0);
    trim_->setEnabled(clip.has_value() && readable && !converting);
    if (clip && clip->isTrimmed()) {
        trimText_->setText(TimeFormatting::clock(clip->effectiveInPoint(), true) +
                           QStringLiteral(" \u2013 ") +
                           TimeFormatting::clock(clip->effectiveOutPoint(), true));
        // The cast holds because the constructor creates this label as a TextLabel; the member is
        // declared as a plain QLabel.
        static_cast<TextLabel*>(trimText_)->setTone(TextLabel::Tone::secondary);
    } else {
        trimText_->setText(tr("Full clip"));
        static_cast<TextLabel*>(trimText_)->setTone(TextLabel::Tone::tertiary);
    }
    refreshTime();
}

// The slider and the label take their position from timelineSeconds(), so they agree. refresh()
// calls this after it has set the slider's range.
void PreviewPane::refreshTime() {
    const auto clip = model_.preview().shownClip();
    const double seconds = model_.preview().clock().seconds();
    scrubber_->setValue(timelineSeconds(clip, seconds));
    time_->setText(timeLabel(clip, seconds));
}
