/*
 * Builds the preview pane and turns its input into calls on the preview controller, the export
 * check and the trim session. Buttons, actions, the slider and the picture send requests out; the
 * signals of those objects come back to refresh() or refreshTime(), which read the state anew. Of
 * its own the pane keeps view state, such as whether the original is held, where the divider lies
 * and the last measured proof difference. The constructor creates the widgets first and ends with
 * a refresh, because refresh() touches nearly all of them.
 */
#include "Views/PreviewPane.h"

#include "App/AppModel.h"
#include "App/ClipList.h"
#include "App/ExportCheck.h"
#include "App/ExportController.h"
#include "App/PreviewClock.h"
#include "App/PreviewController.h"
#include "App/TrimSession.h"
#include "Models/NumberText.h"
#include "Models/TimeFormatting.h"
#include "Views/ClipWatch.h"
#include "Views/GradedPreviewView.h"
#include "Views/HistogramView.h"
#include "Views/Icons.h"
#include "Views/LiveSlider.h"
#include "Views/Palette.h"
#include "Views/PreviewPicture.h"
#include "Views/TextLabel.h"
#include "Views/WatermarkPlacementView.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The button has no text, so a screen reader has nothing to read from it: play and play-all get
// their accessible names in refresh(), where they change with the playback state.
QPushButton* iconButton(Icons::Symbol symbol, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setIcon(Icons::icon(symbol));
    button->setIconSize(QSize(18, 18));
    button->setFixedSize(44, 32);
    return button;
}

} // namespace

PreviewPane::PreviewPane(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model) {
    // The pane has to be able to take focus itself, or keyPressEvent() would see Space only when a
    // child passes it up.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(tr("Preview"));
    setAccessibleDescription(tr("The selected clip with its grade; Space plays and pauses"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 16, 12);
    header->addWidget(
        new TextLabel(tr("Preview"), TextLabel::Style::headline, TextLabel::Tone::primary, this));
    header->addStretch(1);
    spinner_ = new QProgressBar(this);
    // An empty range turns the progress bar into a busy indicator without a percentage.
    spinner_->setRange(0, 0);
    spinner_->setTextVisible(false);
    spinner_->setFixedSize(48, 8);
    spinner_->setVisible(false);
    header->addWidget(spinner_);
    header->addSpacing(8);
    header->addWidget(new TextLabel(tr("Click and hold to see the original"), TextLabel::Style::caption,
                                    TextLabel::Tone::secondary, this));
    column->addLayout(header);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedHeight(1);
    divider->setForegroundRole(QPalette::Mid);
    column->addWidget(divider);

    picture_ = new PreviewPicture(this);
    picture_->setAccessibleName(tr("Preview picture"));
    picture_->setAccessibleDescription(tr("Click and hold to see the original"));
    column->addWidget(picture_, 1);
    PreviewController& preview = model_.preview();
    ExportCheck& check = model_.exportCheck();
    // Where frames cannot be shown, live_ stays null for the pane's whole life, and the controller
    // is told so. Code that uses live_ must therefore check it first.
    if (VideoFrameView::canShowFrames()) {
        live_ = new GradedPreviewView(&preview.player(), picture_);
        live_->setVisible(false);
        // The signal connected below reports later changes only, so the grade that already applies
        // is set by hand.
        live_->setGrade(preview.shownGrade());
        connect(&preview, &PreviewController::shownGradeChanged, live_,
                [this, &preview] { live_->setGrade(preview.shownGrade()); });
        connect(live_, &GradedPreviewView::lutUnavailable, &preview, &PreviewController::liveViewLUTFailed);
    } else {
        preview.setLiveViewAvailable(false);
    }
    overlay_ = new WatermarkPlacementView(model_, picture_);
    badge_ = new QLabel(picture_);
    QFont badgeFont = TextLabel::font(TextLabel::Style::caption, font());
    badgeFont.setWeight(QFont::DemiBold);
    badge_->setFont(badgeFont);
    badge_->setStyleSheet(QStringLiteral("QLabel { color: white; background: rgba(0, 0, 0, 115); "
                                         "border-radius: 9px; padding: 2px 8px; }"));
    // A press on the badge goes to what lies beneath it, so the corner it covers still answers the
    // mouse.
    badge_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The layers must exist by now, since the picture connects to their signals here. The live
    // view may be null.
    picture_->setLayers(live_, overlay_, badge_);
    // The picture only reports a press or a divider move. The pane stores the new state, and
    // refresh() hands it back to the picture and the live view, so both draw the same split.
    connect(picture_, &PreviewPicture::held, this, &PreviewPane::setShowingOriginal);
    connect(picture_, &PreviewPicture::splitMoved, this, &PreviewPane::setSplitShare);

    histogram_ = new HistogramView(this);
    histogram_->setVisible(false);
    auto* histogramRow = new QHBoxLayout;
    histogramRow->setContentsMargins(16, 6, 16, 0);
    histogramRow->addWidget(histogram_);
    column->addLayout(histogramRow);
    if (live_ != nullptr) {
        // A histogram that arrives once the live view is hidden is dropped; otherwise it would
        // replace the one refresh() has taken from the still.
        connect(live_, &VideoFrameView::histogramChanged, this, [this](const RGBHistogram& histogram) {
            if (live_->isVisible()) {
                histogram_->setHistogram(histogram);
            }
        });
    }

    splitAction_ = new QAction(tr("&Split Comparison"), this);
    splitAction_->setCheckable(true);
    splitAction_->setShortcut(QKeySequence(tr("S")));
    // A bare letter only while the preview has focus: elsewhere it is typed (the clip list's type-ahead).
    splitAction_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    splitAction_->setToolTip(tr("Show the original left and the grade right of a divider you can drag"));
    connect(splitAction_, &QAction::toggled, this, &PreviewPane::refresh);
    // A widget-scoped shortcut works only for an action that has been added to a widget; without
    // this line S would do nothing in the pane.
    addAction(splitAction_);
    checkExportAction_ = new QAction(tr("Check &Export"), this);
    checkExportAction_->setToolTip(
        tr("Render this frame through the export's own filters and show it left of the divider"));
    connect(checkExportAction_, &QAction::triggered, &check, &ExportCheck::check);
    // The result of a check does not come back from the call but through this signal, which also
    // tells of the check's start.
    connect(&check, &ExportCheck::changed, this, &PreviewPane::proofChanged);
    if (live_ != nullptr) {
        connect(live_, &VideoFrameView::proofCompared, this, &PreviewPane::showProofDifference);
    }
    histogramAction_ = new QAction(tr("Show &Histogram"), this);
    histogramAction_->setCheckable(true);
    connect(histogramAction_, &QAction::toggled, this, &PreviewPane::refresh);
    exportColoursAction_ = new QAction(tr("Show Export &Colours"), this);
    exportColoursAction_->setCheckable(true);
    exportColoursAction_->setChecked(preview.showsExportColours());
    exportColoursAction_->setToolTip(tr(
        "Grade the preview with the export's own formulas, so that it shows the colours the export writes"));
    // The action and the controller follow each other. The circle ends because setChecked() with
    // the value the action already has emits nothing.
    connect(exportColoursAction_, &QAction::toggled, &preview, &PreviewController::setShowsExportColours);
    connect(&preview, &PreviewController::showsExportColoursChanged, this,
            [this, &preview] { exportColoursAction_->setChecked(preview.showsExportColours()); });

    bar_ = new QWidget(this);
    auto* barColumn = new QVBoxLayout(bar_);
    barColumn->setContentsMargins(16, 10, 16, 10);
    barColumn->setSpacing(8);
    auto* controls = new QHBoxLayout;
    controls->setSpacing(12);
    play_ = iconButton(Icons::Symbol::play, bar_);
    play_->setDefault(true);
    connect(play_, &QPushButton::clicked, &preview, &PreviewController::togglePlayback);
    playAll_ = iconButton(Icons::Symbol::playAll, bar_);
    playAll_->setIconSize(QSize(15, 15));
    playAll_->setCheckable(true);
    // The click has already flipped the checkable button before this runs. The last line sets it
    // back to what the controller really does, for instance when playing could not start.
    connect(playAll_, &QPushButton::clicked, this, [this, &preview] {
        if (preview.isPlayingAll()) {
            preview.pausePlayback(true);
        } else {
            preview.startPlayAll();
        }
        playAll_->setChecked(preview.isPlayingAll());
    });
    scrubber_ = new LiveSlider(bar_);
    scrubber_->setAccessibleName(tr("Position"));
    scrubber_->setAccessibleDescription(tr("Where the preview is in the clip's in-to-out window"));
    scrubber_->setValueText([](double seconds) { return TimeFormatting::clock(seconds, true); });
    // The start and end of a drag frame the position changes in between, so the controller can
    // tell a scrub from a single jump.
    connect(scrubber_, &LiveSlider::editingChanged, this, [&preview](bool editing) {
        if (editing) {
            preview.beginScrubbing();
        } else {
            preview.endScrubbing();
        }
    });
    // The value passed on counts from the in point, as the slider does; it is not the clock's time
    // in the source.
    connect(scrubber_, &LiveSlider::changed, &preview, &PreviewController::setPosition);
    time_ = new TextLabel(QString(), TextLabel::Style::caption, TextLabel::Tone::secondary, bar_);
    QFont digits = time_->font();
    // Digits of equal width keep the label from shifting sideways while the time runs.
    digits.setFamily(QStringLiteral("monospace"));
    digits.setStyleHint(QFont::Monospace);
    time_->setFont(digits);
    time_->setMinimumWidth(92);
    time_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    controls->addWidget(play_);
    controls->addWidget(playAll_);
    controls->addWidget(scrubber_, 1);
    controls->addWidget(time_);
    barColumn->addLayout(controls);

    auto* second = new QHBoxLayout;
    // A doubled ampersand shows as one; a single one would mark the next character as a keyboard
    // mnemonic. The accessible name is plain text and needs no doubling.
    trim_ = new QPushButton(Icons::icon(Icons::Symbol::trimmed), tr("Set In && Out…"), bar_);
    trim_->setToolTip(tr("Open a window with the original clip to set in and out points"));
    trim_->setAccessibleName(tr("Set In & Out…"));
    connect(trim_, &QPushButton::clicked, &model_.trim(), &TrimSession::requestWindow);
    trimText_ = new TextLabel(QString(), TextLabel::Style::caption, TextLabel::Tone::secondary, bar_);
    trimText_->setFont(digits);
    second->addWidget(trim_);
    second->addSpacing(6);
    second->addWidget(trimText_);
    second->addStretch(1);
    splitButton_ = new QPushButton(tr("Split"), bar_);
    splitButton_->setCheckable(true);
    splitButton_->setAccessibleName(tr("Split Comparison"));
    splitButton_->setToolTip(splitAction_->toolTip());
    // The button and the menu action mirror each other, and the second setChecked() finds its
    // value already set, so the exchange stops there. refresh() hangs on the action alone and so
    // runs once, whichever of the two was used.
    connect(splitButton_, &QPushButton::toggled, splitAction_, &QAction::setChecked);
    connect(splitAction_, &QAction::toggled, splitButton_, &QPushButton::setChecked);
    checkExportButton_ = new QPushButton(tr("Check Export"), bar_);
    checkExportButton_->setToolTip(checkExportAction_->toolTip());
    // The click goes through the action, so the menu and the button share one path, and a disabled
    // action starts nothing.
    connect(checkExportButton_, &QPushButton::clicked, checkExportAction_, &QAction::trigger);
    second->addWidget(checkExportButton_);
    second->addWidget(splitButton_);
    barColumn->addLayout(second);
    // The comparison's result on a line of its own, wrapped: beside the buttons it took the room a narrow
    // pane does not have and was cut.
    proofLabel_ = new TextLabel(QString(), TextLabel::Style::caption, TextLabel::Tone::secondary, bar_);
    proofLabel_->setWordWrap(true);
    proofLabel_->setVisible(false);
    barColumn->addWidget(proofLabel_);
    column->addWidget(bar_);

    connect(&model_, &AppModel::selectedClipIDChanged, this, &PreviewPane::refresh);
    connect(&model_.exporter(), &ExportController::isConvertingChanged, this, &PreviewPane::refresh);
    // The readouts are the shown clip's record; of the others only whether there are any.
    const ClipList& clips = model_.clipList();
    // The clip is asked for through a function, not captured as an id, because the shown clip
    // changes during the pane's life.
    ClipWatch::onRecordEdited(
        clips, this,
        [&preview]() -> std::optional<QUuid> {
            const auto shown = preview.shownClip();
            return shown ? std::optional<QUuid>(shown->id) : std::nullopt;
        },
        [this] { refresh(); });
    // Whether the list is empty decides the placeholder's text and whether play-all is enabled.
    connect(&clips, &QAbstractItemModel::rowsInserted, this, &PreviewPane::refresh);
    connect(&clips, &QAbstractItemModel::rowsRemoved, this, &PreviewPane::refresh);
    // One loop can hold these signals because they share a single pointer type. A signal with
    // parameters would need a connect of its own.
    for (auto signal : {&PreviewController::isMakingStillChanged, &PreviewController::isPlayingAllChanged,
                        &PreviewController::gradedStillChanged, &PreviewController::sourceStillChanged,
                        &PreviewController::problemChanged, &PreviewController::shownClipChanged}) {
        connect(&preview, signal, this, &PreviewPane::refresh);
    }
    PreviewClock& clock = preview.clock();
    connect(&clock, &PreviewClock::isPlayingChanged, this, &PreviewPane::refresh);
    connect(&clock, &PreviewClock::isPlayableChanged, this, &PreviewPane::refresh);
    connect(&clock, &PreviewClock::isScrubbingChanged, this, &PreviewPane::refresh);
    // The running time updates just the slider and the time label. A full refresh here would set
    // the picture, the badge and the buttons again at each tick.
    connect(&clock, &PreviewClock::secondsChanged, this, &PreviewPane::refreshTime);
    // Another clip starts ungraded-comparison off, even while the mouse is still held.
    connect(&model_, &AppModel::selectedClipIDChanged, this, [this] { setShowingOriginal(false); });
    // This stays last: refresh() uses the widgets made above without checking them for null, the
    // live view excepted.
    refresh();
}

QWidget* PreviewPane::picture() const {
    return picture_;
}

PreviewPicture* PreviewPane::pictureArea() const {
    return picture_;
}

// Tells the user's choice only. A shown export frame splits the picture too, without checking this
// action.
bool PreviewPane::isSplit() const {
    return splitAction_->isChecked();
}

// The one place where the share changes, so it stays between 0 and 1: a drag to 1.2 is stored as
// 1.
void PreviewPane::setSplitShare(double share) {
    splitShare_ = std::clamp(share, 0.0, 1.0);
    refresh();
}

// isVisible() is also false while a parent is hidden, so the text is empty until the pane itself
// is on screen.
QString PreviewPane::badgeText() const {
    return badge_->isVisible() ? badge_->text() : QString();
}

QString PreviewPane::timeText() const {
    return time_->text();
}

std::optional<QString> PreviewPane::placeholderText() const {
    return picture_->placeholder();
}

// With an in point of 12 s, a clock at 15.5 s gives 3.5. A clock at 11.9 s gives 0 rather than a
// negative position.
double PreviewPane::timelineSeconds(const std::optional<ClipItem>& clip, double clockSeconds) {
    if (!clip) {
        return 0;
    }
    return std::max(0.0, clockSeconds - clip->effectiveInPoint());
}

// 0 stands for a length that is not known: timeLabel() then shows a dash, and refresh() disables
// the scrubber.
double PreviewPane::timelineLength(const std::optional<ClipItem>& clip) {
    if (!clip) {
        return 0;
    }
    return clip->trimmedDuration().value_or(clip->duration.value_or(0));
}

// A window of 30 s that starts at 12 s, with the clock at 15.5 s, reads "0:03.5 / 0:30.0".
QString PreviewPane::timeLabel(const std::optional<ClipItem>& clip, double clockSeconds) {
    const double length = timelineLength(clip);
    if (!clip || length <= 0) {
        return QStringLiteral("\u2014");
    }
    return TimeFormatting::clock(timelineSeconds(clip, clockSeconds), true) + QStringLiteral(" / ") +
           TimeFormatting::clock(length, true);
}

// Each change of selection calls this with false. Leaving early when nothing changes spares a
// second refresh.
void PreviewPane::setShowingOriginal(bool value) {
    if (showingOriginal_ == value) {
        return;
    }
    showingOriginal_ = value;
    refresh();
}

QString PreviewPane::proofText() const {
    return proofLabel_->isVisible() ? proofLabel_->text() : QString();
}

// Runs when a check starts, ends or loses its result. The label first shows the waiting text, or
// is blank for a finished proof until showProofDifference() fills it.
void PreviewPane::proofChanged() {
    const ExportCheck& check = model_.exportCheck();
    const auto& proof = check.proof();
    // The old difference belongs to the previous proof and must not outlive it.
    proofDifference_.reset();
    proofLabel_->setVisible(proof.has_value() || check.isChecking());
    proofLabel_->setText(check.isChecking() ? tr("Rendering the frame as the export makes it…") : QString());
    // The live view compares the proof with its own frame and answers through proofCompared. For a
    // still the comparison is made here, at once, with the graded still or, lacking that, the
    // source still.
    if (live_ != nullptr && live_->isVisible()) {
        live_->setProof(proof);
    } else if (proof) {
        // A still: compared with the graded still the pane shows.
        const PreviewController& preview = model_.preview();
        if (const auto graded = preview.gradedStill() ? preview.gradedStill() : preview.sourceStill()) {
            const VideoFrameView::Difference d = VideoFrameView::difference(*graded, *proof);
            showProofDifference(d.mean, d.percentile99);
        }
    }
    // The live view may have been given a proof while it was visible and be hidden now. Clearing
    // it regardless keeps an old export frame from coming back with it.
    if (!proof && live_ != nullptr) {
        live_->setProof(std::nullopt);
    }
    // The badge's text and the divider depend on the proof as well.
    refresh();
}

// Both ways of comparing end here: the live view's signal and the direct call for a still.
void PreviewPane::showProofDifference(double meanDifference, int percentile99) {
    // A measurement that arrives after the proof is gone must not bring the label back.
    if (!model_.exportCheck().proof()) {
        return;
    }
    proofDifference_ = VideoFrameView::Difference{meanDifference, percentile99};
    QString text = tr("Export against the preview: mean difference %1 code values")
                       .arg(NumberText::decimal(meanDifference, 1));
    // The hint appears only if it can help: a mean of 4.2 with export colours off adds it, while
    // 2.5, or 4.2 with the option already on, does not.
    if (meanDifference > 3 && !model_.preview().showsExportColours()) {
        text += QLatin1Char(' ') + tr("(Preview \u25b8 Show Export Colours shows the export's colours)");
    }
    proofLabel_->setText(text);
    proofLabel_->setVisible(true);
}

// Key presses that a focused child leaves unhandled arrive here too, so Space also works while the
// picture has the focus. With a modifier it goes to the base class.
void PreviewPane::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        model_.preview().togglePlayback();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
