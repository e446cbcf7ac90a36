/*
 * Lets the user play the selected clip and set the in and out points of the part to convert. The
 * view stacks a header, a picture area and a row of controls, and turns clicks, timeline signals
 * and keys into calls on the model's trim session. Changes come back as signals: most lead to
 * refresh(), which sets the widgets again from the model, while the moving play position goes to
 * the lighter refreshClock(). The widgets must be built before either runs. Showing and hiding the
 * view tell the session when it is in use.
 */
#include "Views/TrimEditorView.h"

#include "App/AppModel.h"
#include "App/ClipList.h"
#include "App/ExportController.h"
#include "App/PreviewClock.h"
#include "App/PreviewController.h"
#include "App/TrimSession.h"
#include "Models/TimeFormatting.h"
#include "Views/ClipWatch.h"
#include "Views/Icons.h"
#include "Views/PlayerLayerView.h"
#include "Views/TextLabel.h"
#include "Views/TrimTimeline.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// Shared by the placeholder's text and its tinted symbol, so that the two match.
const QColor placeholderColor = QColor(150, 150, 150);

QString keyName(const QKeySequence& keys) {
    return keys.toString(QKeySequence::NativeText);
}

// A symbol in one flat colour, so that the theme's pictures and ours look alike on the picture ground.
QPixmap tinted(const QIcon& icon, int size, qreal scale, const QColor& color) {
    // The size is in logical pixels: 32 at a scale of 2 asks for a picture of 64 device pixels.
    QPixmap pixmap = icon.pixmap(QSize(size, size), scale);
    QPainter painter(&pixmap);
    // SourceIn keeps the symbol's transparency and replaces its colour, so edges stay smooth; the
    // default mode would paint a solid square.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRect(QPoint(), pixmap.size()), color);
    return pixmap;
}

// A hairline in the text colour, faint in light and dark alike.
class Divider : public QWidget {
public:
    Divider() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor line = palette().color(QPalette::WindowText);
        line.setAlphaF(0.16f);
        painter.fillRect(rect(), line);
    }
};

// The play and pause glyphs, drawn in the button's text colour so that they read on the accent fill.
QIcon transportIcon(bool pause, const QColor& color) {
    QIcon icon;
    // One picture of 18 pixels and one of 36 let the icon stay sharp on ordinary and double
    // density screens.
    for (const qreal scale : {1.0, 2.0}) {
        QPixmap pixmap(QSize(18, 18) * scale);
        // Set before the painter is opened, so that both sizes are drawn with the same coordinates
        // from 0 to 18.
        pixmap.setDevicePixelRatio(scale);
        // A new pixmap has undefined contents, so it is cleared before the glyph is drawn.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        if (pause) {
            // The bars span 3.5 to 7.5 and 10.5 to 14.5, which leaves 3.5 on either side of the 18
            // wide icon and a gap of 3.
            painter.drawRoundedRect(QRectF(3.5, 2.5, 4, 13), 1, 1);
            painter.drawRoundedRect(QRectF(10.5, 2.5, 4, 13), 1, 1);
        } else {
            const QPointF triangle[] = {{4.5, 2.5}, {15.5, 9}, {4.5, 15.5}};
            painter.drawPolygon(triangle, 3);
        }
        // Painting has to end before the pixmap is handed to the icon and goes out of scope.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// The dark ground the picture sits on, in light and dark alike.
class PictureArea : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.92f));
    }
};

} // namespace

TrimEditorView::TrimEditorView(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model) {
    setMinimumSize(720, 460);
    // The keys work wherever the focus is in the window; the content itself takes it, without a frame.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setAccessibleName(tr("In & Out"));
    setAccessibleDescription(tr("The original clip, to set the part of it that is converted"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeHeader());
    layout->addWidget(new Divider);
    layout->addWidget(makePicture(), 1);
    layout->addWidget(new Divider);
    layout->addWidget(makeControls());
    addKeys();

    PreviewClock& clock = model_.trim().clock();
    // The selected clip is given as a function rather than an id, so the watch can ask for the
    // selection as it is at that moment instead of the one at construction.
    ClipWatch::onRecordEdited(
        model_.clipList(), this, [this] { return model_.selectedClipID(); }, [this] { refresh(); });
    connect(&model_, &AppModel::selectedClipIDChanged, this, &TrimEditorView::refresh);
    connect(&model_.exporter(), &ExportController::isConvertingChanged, this, &TrimEditorView::refresh);
    connect(&model_.preview(), &PreviewController::problemChanged, this, &TrimEditorView::refresh);
    connect(&clock, &PreviewClock::isPlayingChanged, this, &TrimEditorView::refresh);
    connect(&clock, &PreviewClock::isPlayableChanged, this, &TrimEditorView::refresh);
    // The position changes continually during playback, so it updates just the playhead and the
    // time text, without redrawing icons or setting the rest again.
    connect(&clock, &PreviewClock::secondsChanged, this, &TrimEditorView::refreshClock);
    // Tones come first because refresh() draws the play glyph in the colour that applyTones() puts
    // in the button's palette.
    applyTones();
    refresh();
}

QWidget* TrimEditorView::makeHeader() {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(10);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    nameLabel_ = new TextLabel({}, TextLabel::Style::headline);
    // A clip name is free text; without this, a name that looks like markup would be taken as rich
    // text when the label measures itself.
    nameLabel_->setTextFormat(Qt::PlainText);
    // One line: a long name is cut short rather than widening the window.
    nameLabel_->setElided(true);
    // Ignored drops the name's own width from the layout's reckoning, so the label gets whatever
    // the stretched title column has left.
    nameLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* subtitle = new TextLabel(tr("Original video · no LUT or grade"), TextLabel::Style::caption,
                                   TextLabel::Tone::secondary);
    titles->addWidget(nameLabel_);
    titles->addWidget(subtitle);
    row->addLayout(titles, 1);

    keepLabel_ = new TextLabel({}, TextLabel::Style::caption, TextLabel::Tone::secondary);
    row->addWidget(keepLabel_);

    doneButton_ = new QPushButton(tr("Done"));
    doneButton_->setToolTip(tr("Close the window (%1)").arg(keyName(QKeySequence(Qt::Key_Return))));
    // This closes the top-level window that holds the view. Once the close is accepted the view is
    // hidden, and hideEvent() then tells the session.
    connect(doneButton_, &QPushButton::clicked, this, [this] { window()->close(); });
    row->addWidget(doneButton_);
    return header;
}

// Builds the two pages of the picture area, the player and a placeholder. Both exist from the
// start, and refresh() switches between them by whether the clock is playable.
QWidget* TrimEditorView::makePicture() {
    auto* area = new PictureArea;
    pictureStack_ = new QStackedLayout(area);

    playerPage_ = new QWidget;
    auto* padding = new QVBoxLayout(playerPage_);
    padding->setContentsMargins(16, 16, 16, 16);
    // Where no view can show frames the trim player still plays and sets points; the picture stays dark.
    if (VideoFrameView::canShowFrames()) {
        playerView_ = new PlayerLayerView(&model_.trim().player());
    } else {
        // An empty widget takes the player's place, so the padding and the badge are laid out the
        // same way.
        playerView_ = new QWidget;
    }
    padding->addWidget(playerView_);
    // The badge is a child of the page but not of its layout, so that it can float over the
    // picture; its size and position must therefore be set by hand.
    badge_ = new QLabel(tr("Original"), playerPage_);
    QFont badgeFont = TextLabel::font(TextLabel::Style::caption, font());
    badgeFont.setWeight(QFont::DemiBold);
    badge_->setFont(badgeFont);
    badge_->setContentsMargins(8, 4, 8, 4);
    // The height has to be settled before the style sheet uses it: half of it as the corner radius
    // rounds the ends fully, for example 10 pixels for a height of 20.
    badge_->adjustSize();
    badge_->setStyleSheet(QStringLiteral("color: white; background: rgba(0, 0, 0, 115); border-radius: %1px;")
                              .arg(badge_->height() / 2));
    // The layout's padding of 16 plus 12 puts the badge slightly inside the picture's top left
    // corner.
    badge_->move(28, 28);
    badge_->raise();
    pictureStack_->addWidget(playerPage_);

    placeholderPage_ = new QWidget;
    auto* column = new QVBoxLayout(placeholderPage_);
    column->setSpacing(8);
    column->addStretch(1);
    placeholderSymbol_ = new QLabel;
    placeholderSymbol_->setAlignment(Qt::AlignCenter);
    placeholderText_ = new QLabel;
    placeholderText_->setAlignment(Qt::AlignCenter);
    // The text may be a problem message of any length, so it wraps rather than widening the
    // window.
    placeholderText_->setWordWrap(true);
    // The ground is dark in both schemes, so the placeholder keeps one light grey.
    QPalette onDark = placeholderText_->palette();
    onDark.setColor(QPalette::WindowText, placeholderColor);
    placeholderText_->setPalette(onDark);
    column->addWidget(placeholderSymbol_);
    column->addWidget(placeholderText_);
    column->addStretch(1);
    pictureStack_->addWidget(placeholderPage_);
    return area;
}

// Builds the transport row and the row of point buttons. The controls only report to the trim
// session; what they show is set later by refresh().
QWidget* TrimEditorView::makeControls() {
    auto* controls = new QWidget;
    auto* column = new QVBoxLayout(controls);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);

    auto* transport = new QHBoxLayout;
    transport->setSpacing(12);
    playButton_ = new QPushButton;
    playButton_->setFixedSize(44, 32);
    playButton_->setIconSize(QSize(18, 18));
    connect(playButton_, &QPushButton::clicked, &model_.trim(), &TrimSession::togglePlayback);
    transport->addWidget(playButton_);
    timeline_ = new TrimTimeline;
    timeline_->setAccessibleName(tr("Timeline"));
    timeline_->setToolTip(tr("%1 / %2: one frame · %3 / %4: one second · %5 / %6: in and out point")
                              .arg(keyName(QKeySequence(Qt::Key_Left)), keyName(QKeySequence(Qt::Key_Right)),
                                   keyName(QKeySequence(Qt::SHIFT | Qt::Key_Left)),
                                   keyName(QKeySequence(Qt::SHIFT | Qt::Key_Right)),
                                   keyName(QKeySequence(Qt::Key_Home)), keyName(QKeySequence(Qt::Key_End))));
    // Points moved on the timeline are passed with false as the second argument, unlike those of
    // the Set In and Set Out buttons, which pass true. Keep the two routes apart when changing
    // either.
    connect(timeline_, &TrimTimeline::inChange, this,
            [this](double t) { model_.trim().setInPoint(t, false); });
    connect(timeline_, &TrimTimeline::outChange, this,
            [this](double t) { model_.trim().setOutPoint(t, false); });
    // Playhead moves made on the timeline are bracketed by beginScrubbing and endScrubbing, so the
    // session can tell where a scrub starts and ends.
    connect(timeline_, &TrimTimeline::scrubStart, &model_.trim(), &TrimSession::beginScrubbing);
    connect(timeline_, &TrimTimeline::playheadChange, &model_.trim(), &TrimSession::setPlayhead);
    connect(timeline_, &TrimTimeline::scrubEnd, &model_.trim(), &TrimSession::endScrubbing);
    transport->addWidget(timeline_, 1);
    column->addLayout(transport);

    // The row is a widget of its own so that refresh() can disable the buttons and labels in it
    // with one call.
    pointsRow_ = new QWidget;
    auto* points = new QHBoxLayout(pointsRow_);
    points->setContentsMargins(0, 0, 0, 0);
    points->setSpacing(10);
    setInButton_ = new QPushButton(tr("Set In"));
    setInButton_->setToolTip(
        tr("Set the in point to the current frame (%1)").arg(keyName(QKeySequence(Qt::Key_I))));
    // The clock is read when the button is clicked, so the point lands on the position at that
    // moment.
    connect(setInButton_, &QPushButton::clicked, this,
            [this] { model_.trim().setInPoint(model_.trim().clock().seconds(), true); });
    setOutButton_ = new QPushButton(tr("Set Out"));
    setOutButton_->setToolTip(
        tr("Set the out point to the current frame (%1)").arg(keyName(QKeySequence(Qt::Key_O))));
    connect(setOutButton_, &QPushButton::clicked, this,
            [this] { model_.trim().setOutPoint(model_.trim().clock().seconds(), true); });
    resetButton_ = new QPushButton(tr("Reset"));
    resetButton_->setToolTip(tr("Use the full clip"));
    resetButton_->setAccessibleName(tr("Reset in and out"));
    connect(resetButton_, &QPushButton::clicked, &model_.trim(), &TrimSession::reset);

    inLabel_ = new TextLabel({}, TextLabel::Style::caption, TextLabel::Tone::secondary);
    outLabel_ = new TextLabel({}, TextLabel::Style::caption, TextLabel::Tone::secondary);
    timeLabel_ = new TextLabel({}, TextLabel::Style::caption, TextLabel::Tone::secondary);
    timeLabel_->setMedium(true);
    // A fixed minimum keeps the row from shifting when the text changes between a dash and a short
    // time.
    inLabel_->setMinimumWidth(52);
    inLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    outLabel_->setMinimumWidth(52);
    outLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    points->addWidget(setInButton_);
    points->addWidget(inLabel_);
    // Equal stretches on both sides centre the time in the space between the two point labels.
    points->addStretch(1);
    points->addWidget(timeLabel_);
    points->addStretch(1);
    points->addWidget(outLabel_);
    points->addWidget(setOutButton_);
    points->addWidget(resetButton_);
    column->addWidget(pointsRow_);
    return controls;
}

void TrimEditorView::addKeys() {
    // A key does what its button does, and nothing while that button is disabled.
    const auto key = [this](const QKeySequence& keys, auto action) {
        auto* shortcut = new QShortcut(keys, this);
        // Window context makes the keys work when another widget in the same window has the focus,
        // such as a button that was just clicked.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    key(QKeySequence(Qt::Key_Space), [this] { model_.trim().togglePlayback(); });
    key(QKeySequence(Qt::Key_K), [this] { model_.trim().pausePlayback(); });
    // Return and the keypad's Enter are different keys in Qt, so each needs its own shortcut.
    // click() does nothing on a disabled button, so neither closes the window during a conversion.
    key(QKeySequence(Qt::Key_Return), [this] { doneButton_->click(); });
    key(QKeySequence(Qt::Key_Enter), [this] { doneButton_->click(); });
    // Going through click() applies the button's enabled state, which it takes from pointsRow_, so
    // the key has no effect when points cannot be set.
    key(QKeySequence(Qt::Key_I), [this] { setInButton_->click(); });
    key(QKeySequence(Qt::Key_O), [this] { setOutButton_->click(); });
    // Stepping has no button whose state could be checked, so this wraps an action in a test of
    // the timeline. The test runs at each key press, not when the shortcut is made.
    const auto whenTimeline = [this](auto step) {
        return [this, step] {
            if (timeline_->isTimelineEnabled()) {
                step();
            }
        };
    };
    key(QKeySequence(Qt::Key_Left), whenTimeline([this] { model_.trim().stepFrames(-1); }));
    key(QKeySequence(Qt::Key_Right), whenTimeline([this] { model_.trim().stepFrames(1); }));
    key(QKeySequence(Qt::SHIFT | Qt::Key_Left), whenTimeline([this] { model_.trim().stepSeconds(-1); }));
    key(QKeySequence(Qt::SHIFT | Qt::Key_Right), whenTimeline([this] { model_.trim().stepSeconds(1); }));
    key(QKeySequence(Qt::Key_Home), whenTimeline([this] { goToPoint(false); }));
    key(QKeySequence(Qt::Key_End), whenTimeline([this] { goToPoint(true); }));
}

// Moves only the playhead and leaves the points as they are. The effective points are used, and
// without a selected clip nothing happens.
void TrimEditorView::goToPoint(bool out) {
    if (const auto clip = model_.selectedClip()) {
        model_.trim().setPlayhead(out ? clip->effectiveOutPoint() : clip->effectiveInPoint());
    }
}

// Sets the widgets from the model's present state, whatever signal caused the call. It therefore
// has to cope with no clip, a clip of unknown or zero length, a clip with a problem and a running
// conversion, in any combination.
void TrimEditorView::refresh() {
    const auto clip = model_.selectedClip();
    const PreviewClock& clock = model_.trim().clock();
    const bool converting = model_.exporter().isConverting();
    // A clip that cannot be read (its file gone, say) has no frames to set points on, whatever its length.
    const bool hasLength = clip && clip->duration && *clip->duration > 0 && !model_.preview().problem();

    nameLabel_->setText(clip ? clip->name : tr("No clip selected"));
    keepLabel_->setVisible(clip && clip->isTrimmed());
    if (clip && clip->isTrimmed()) {
        // Set only while the label is visible; when the clip is not trimmed, the old text stays
        // behind the hidden label.
        keepLabel_->setText(
            tr("Keep %1").arg(TimeFormatting::clock(clip->trimmedDuration().value_or(0), true)));
    }
    // The Return and Enter shortcuts click this button, so disabling it blocks them as well.
    doneButton_->setEnabled(!converting);

    if (clock.isPlayable()) {
        pictureStack_->setCurrentWidget(playerPage_);
    } else {
        pictureStack_->setCurrentWidget(placeholderPage_);
        const bool none = !clip;
        // Three cases in order: no clip asks for a selection, a known problem shows its own
        // message, and otherwise the format is named as the reason.
        placeholderText_->setText(
            none ? tr("Select a clip to set in and out points")
                 : model_.preview().problem().value_or(tr("This format can’t be played here")));
        // The symbol is made again on each pass at the view's present pixel ratio, so it fits the
        // screen the window is on at that time.
        placeholderSymbol_->setPixmap(tinted(Icons::icon(none ? Icons::Symbol::film : Icons::Symbol::eye), 32,
                                             devicePixelRatioF(), placeholderColor));
    }

    const bool playing = clock.isPlaying();
    // The colour comes from the button's own palette, not the view's, because applyTones() gives
    // the button a filled accent look.
    playButton_->setIcon(transportIcon(playing, playButton_->palette().color(QPalette::ButtonText)));
    playButton_->setToolTip(
        playing ? tr("Pause (%1 or %2)")
                      .arg(keyName(QKeySequence(Qt::Key_Space)), keyName(QKeySequence(Qt::Key_K)))
                : tr("Play original (%1)").arg(keyName(QKeySequence(Qt::Key_Space))));
    playButton_->setAccessibleName(playing ? tr("Pause") : tr("Play original"));
    playButton_->setEnabled(clock.isPlayable() && !converting);

    // Without a clip the duration and both points become 0, so nothing of the previous selection
    // remains on the timeline.
    timeline_->setDuration(clip ? clip->duration.value_or(0) : 0);
    timeline_->setInPoint(clip ? clip->effectiveInPoint() : 0);
    timeline_->setOutPoint(clip ? clip->effectiveOutPoint() : 0);
    // A clip of 12 seconds with no problem enables the timeline; the same clip does not during a
    // conversion, nor does one whose length is unknown or 0.
    timeline_->setTimelineEnabled(!converting && hasLength);

    pointsRow_->setEnabled(!converting && hasLength);
    resetButton_->setVisible(clip && clip->isTrimmed());
    // A dash stands for a length not known yet, which is different from a point at zero.
    inLabel_->setText(clip && clip->duration ? TimeFormatting::clock(clip->effectiveInPoint(), true)
                                             : QStringLiteral("—"));
    outLabel_->setText(clip && clip->duration ? TimeFormatting::clock(clip->effectiveOutPoint(), true)
                                              : QStringLiteral("—"));
    // The time text also shows the clip's duration, so a new selection must update it even if the
    // clock's position did not change.
    refreshClock();
}

// Called both on its own as the position moves and at the end of refresh(). At 3 seconds of a 12
// second clip the label shows both times, the position first; without a known duration it shows a
// dash, though the playhead is still set.
void TrimEditorView::refreshClock() {
    const auto clip = model_.selectedClip();
    const double seconds = model_.trim().clock().seconds();
    timeline_->setPlayhead(seconds);
    timeLabel_->setText(clip && clip->duration
                            ? QStringLiteral("%1 / %2").arg(TimeFormatting::clock(seconds, true),
                                                            TimeFormatting::clock(*clip->duration, true))
                            : QStringLiteral("—"));
}

void TrimEditorView::applyTones() {
    // The prominent button: the accent colour filled, its glyph in the text colour made for it.
    QPalette prominent = palette();
    // The copy is taken from the view's palette, not the button's, so each run starts from the
    // current theme instead of the colours set last time.
    prominent.setColor(QPalette::Button, prominent.color(QPalette::Highlight));
    prominent.setColor(QPalette::ButtonText, prominent.color(QPalette::HighlightedText));
    playButton_->setPalette(prominent);
    // The glyph is a finished picture with its colour painted in, so a new palette alone would
    // leave it in the old one.
    playButton_->setIcon(
        transportIcon(model_.trim().clock().isPlaying(), prominent.color(QPalette::ButtonText)));
}

void TrimEditorView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) {
        // The new palette is set on the play button and not on this view, so the call does not
        // lead back here.
        applyTones();
    }
}

void TrimEditorView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window coming back from the taskbar is not a new opening.
    if (!event->spontaneous()) {
        // Taking the focus on opening keeps it off the buttons, where Space or Return could be
        // meant for the button instead.
        setFocus(Qt::OtherFocusReason);
        model_.trim().appeared();
    }
}

void TrimEditorView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) {
        // The counterpart of appeared(). Minimising gives a spontaneous hide, which is skipped
        // just as the later return is in showEvent(), so the two calls stay paired.
        model_.trim().disappeared();
    }
}
