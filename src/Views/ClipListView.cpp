/*
 * Builds the clip column and turns its gestures into calls on AppModel. ClipRowsView handles the
 * drags that began in itself and reports moves and deletions by signal, while ClipListView checks
 * those requests, changes the model and takes file drops. Changes come back through the signals
 * connected in the constructor, which run refresh() for the controls and showSelection() for the
 * selected row. Selection travels both ways, so showingSelection_ marks the direction from model
 * to rows and rowsSelected() ignores what happens meanwhile.
 */
#include "Views/ClipListView.h"

#include "App/AppModel.h"
#include "App/ClipList.h"
#include "App/ExportController.h"
#include "App/TrimSession.h"
#include "Views/ClipRowDelegate.h"
#include "Views/FileDrop.h"
#include "Views/Icons.h"
#include "Views/TextLabel.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Draws the drop highlight over the column without taking any events.
class DropHighlight : public QWidget {
public:
    // Starts hidden and sits in no layout: setTargeted() shows it, and the column's resizeEvent()
    // keeps it at the full size.
    explicit DropHighlight(QWidget* parent)
        : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(8, 8, -8, -8), 8, 8);
        painter.strokePath(path, QPen(palette().color(QPalette::Highlight), 2));
    }
};

// The button shows only an icon, so the tooltip text also serves as its accessible name. It is
// made without a parent and gets one when its layout is added to the column.
QToolButton* headerButton(Icons::Symbol symbol, const QString& help, const QString& description) {
    auto* button = new QToolButton;
    button->setIcon(Icons::icon(symbol));
    button->setIconSize(QSize(16, 16));
    button->setAutoRaise(true);
    button->setToolTip(help);
    button->setAccessibleName(help);
    button->setAccessibleDescription(description);
    return button;
}

} // namespace

ClipRowsView::ClipRowsView(QWidget* parent)
    : QListView(parent) {
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    setResizeMode(QListView::Adjust);
    // With this policy a right click arrives as customContextMenuRequested, which ClipListView
    // answers with a menu for the row.
    setContextMenuPolicy(Qt::CustomContextMenu);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setSpacing(0);
}

// Turns a point into a gap between rows, from 0 to the row count. For row 2 covering y 80 to 119
// the centre is 99, so a drop at y 90 gives 2 (before the row) and one at y 110 gives 3 (after
// it).
int ClipRowsView::destinationAt(const QPoint& position) const {
    const QModelIndex over = indexAt(position);
    if (!over.isValid()) {
        // No row under the point, as in the space below the last one: the clip goes to the end.
        return model() ? model()->rowCount() : 0;
    }
    const QRect rect = visualRect(over);
    return position.y() < rect.center().y() ? over.row() : over.row() + 1;
}

void ClipRowsView::dragEnterEvent(QDragEnterEvent* event) {
    // A row number says nothing about the list it came from, so the source must be this very view.
    if (ClipList::draggedRow(event->mimeData()) >= 0 && event->source() == this) {
        QListView::dragEnterEvent(event);
    } else {
        event->ignore(); // files: the column takes them
    }
}

void ClipRowsView::dragMoveEvent(QDragMoveEvent* event) {
    if (ClipList::draggedRow(event->mimeData()) >= 0 && event->source() == this) {
        QListView::dragMoveEvent(event);
    } else {
        event->ignore();
    }
}

void ClipRowsView::dropEvent(QDropEvent* event) {
    const int source = ClipList::draggedRow(event->mimeData());
    if (source < 0 || event->source() != this) {
        event->ignore();
        return;
    }
    const int destination = destinationAt(event->position().toPoint());
    // Reported as a copy so that the view removes nothing itself: the clip list is the model's.
    event->setDropAction(Qt::CopyAction);
    // Plain accept() keeps the copy action set above; acceptProposedAction() would put the
    // proposed action back.
    event->accept();
    // The base class handler is not called here, so the drag state is ended by hand and the
    // viewport repainted to wipe the drop indicator.
    setState(NoState);
    viewport()->update();
    emit moveRequested(source, destination);
}

void ClipRowsView::keyPressEvent(QKeyEvent* event) {
    // showSelection() can clear the selection and leave the current index in place, so a valid
    // current row is not enough: it must also be selected, or the key would delete a clip that is
    // not highlighted.
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && currentIndex().isValid() &&
        selectionModel()->isSelected(currentIndex())) {
        emit deleteRequested(currentIndex().row());
        return;
    }
    QListView::keyPressEvent(event);
}

void ClipRowsView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    // Error lines wrap to the width: the rows' heights change with it.
    scheduleDelayedItemsLayout();
}

ClipListView::ClipListView(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model) {
    setObjectName(QStringLiteral("clipList"));
    setAcceptDrops(true);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(14, 10, 8, 10);
    header->setSpacing(8);
    header->addWidget(new TextLabel(tr("Clips"), TextLabel::Style::headline));
    reorderHint_ =
        new TextLabel(tr("Drag to reorder"), TextLabel::Style::caption, TextLabel::Tone::secondary);
    header->addWidget(reorderHint_);
    header->addStretch(1);
    add_ = headerButton(Icons::Symbol::add, tr("Add clips"), tr("Opens a file dialog to add video clips"));
    remove_ = headerButton(Icons::Symbol::remove, tr("Remove selected clip"),
                           tr("Takes the selected clip off the list; its file stays"));
    connect(add_, &QToolButton::clicked, this, [this] { model_.chooseVideos(); });
    connect(remove_, &QToolButton::clicked, this, [this] { model_.removeSelected(); });
    header->addWidget(add_);
    header->addWidget(remove_);
    column->addLayout(header);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    column->addWidget(divider);

    stack_ = new QStackedWidget;
    placeholder_ = new QWidget;
    auto* hint = new QVBoxLayout(placeholder_);
    hint->setSpacing(6);
    hint->addStretch(1);
    auto* picture = new QLabel;
    // The device pixel ratio gives a pixmap with enough pixels to stay sharp on a scaled screen.
    picture->setPixmap(Icons::icon(Icons::Symbol::clips).pixmap(QSize(40, 40), devicePixelRatioF()));
    picture->setAlignment(Qt::AlignCenter);
    hint->addWidget(picture);
    auto* dropText = new TextLabel(tr("Drop video clips here"), TextLabel::Style::body);
    dropText->setAlignment(Qt::AlignCenter);
    hint->addWidget(dropText);
    auto* orText = new TextLabel(tr("or click + to choose files"), TextLabel::Style::caption,
                                 TextLabel::Tone::secondary);
    orText->setAlignment(Qt::AlignCenter);
    hint->addWidget(orText);
    hint->addStretch(1);
    stack_->addWidget(placeholder_);

    rows_ = new ClipRowsView;
    rows_->setAccessibleName(tr("Clips"));
    rows_->setAccessibleDescription(tr("The clips to convert, in the order of the export; drag to reorder"));
    // The list model belongs to AppModel; the column only borrows it.
    listModel_ = &model_.clipList();
    // The rows show pictures: the model may take them now.
    model_.setThumbnailsEnabled(true);
    delegate_ = new ClipRowDelegate(this);
    rows_->setModel(listModel_);
    rows_->setItemDelegate(delegate_);
    stack_->addWidget(rows_);
    column->addWidget(stack_, 1);

    // Created after the column's content and kept out of the layout, so it can lie over everything
    // else.
    overlay_ = new DropHighlight(this);

    spinner_ = new QTimer(this);
    spinner_->setInterval(80);
    connect(spinner_, &QTimer::timeout, this, [this] {
        // Steps of 30 degrees every 80 ms make a full turn in 12 ticks, or 960 ms; 330 wraps to 0.
        spinnerAngleStep_ = (spinnerAngleStep_ + 30) % 360;
        delegate_->setSpinnerAngle(spinnerAngleStep_);
        // The delegate is not a widget and the angle is not model data, so the rows have to be
        // repainted for the new angle to show.
        rows_->viewport()->update();
    });

    // setModel() gives the view a new selection model, so this connection must come after it.
    connect(rows_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ClipListView::rowsSelected);
    connect(rows_, &ClipRowsView::moveRequested, this, &ClipListView::moveClip);
    connect(rows_, &ClipRowsView::deleteRequested, this, [this](int row) {
        // The row is checked before use and turned into an id, since the model removes clips by
        // id.
        if (row >= 0 && row < listModel_->rowCount()) {
            model_.removeClip(listModel_->clipAt(row).id);
        }
    });
    connect(rows_, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        const QModelIndex index = rows_->indexAt(position);
        if (!index.isValid()) {
            return;
        }
        QMenu* menu = contextMenuFor(index.row());
        // popup() returns at once, so the menu has to delete itself when it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(rows_->viewport()->mapToGlobal(position));
    });
    // A reset empties the view's selection; it is restored from the id that the model holds.
    connect(listModel_, &QAbstractItemModel::modelReset, this, &ClipListView::showSelection);
    connect(&model_, &AppModel::clipsChanged, this, &ClipListView::refresh);
    connect(&model_, &AppModel::selectedClipIDChanged, this, &ClipListView::showSelection);
    connect(&model_.exporter(), &ExportController::isConvertingChanged, this, &ClipListView::refresh);
    // The signals report later changes only, so the initial state is set by hand.
    refresh();
    showSelection();
}

bool ClipListView::showsPlaceholder() const {
    return stack_->currentWidget() == placeholder_;
}

void ClipListView::refresh() {
    const auto& clips = model_.clips();
    // The cast gives both branches of the conditional the same pointer type.
    stack_->setCurrentWidget(clips.isEmpty() ? placeholder_ : static_cast<QWidget*>(rows_));
    reorderHint_->setVisible(clips.size() > 1);
    remove_->setEnabled(model_.selectedClip().has_value());
    // This stops new drags only. moveClip() checks again, because a drag may already be under way
    // when converting begins.
    rows_->setDragEnabled(!model_.exporter().isConverting());
    const bool converting = std::any_of(clips.cbegin(), clips.cend(), [](const ClipItem& clip) {
        return clip.status == ClipStatus::converting;
    });
    // start() on a running timer begins its interval anew. If clipsChanged came more often than
    // every 80 ms, restarting here would keep the spinner from ever moving.
    if (converting && !spinner_->isActive()) {
        spinner_->start();
    } else if (!converting) {
        spinner_->stop();
    }
}

void ClipListView::showSelection() {
    // Also set in refresh(): the selection can change without a change to the clips.
    remove_->setEnabled(model_.selectedClip().has_value());
    const auto id = model_.selectedClipID();
    const int row = id ? listModel_->rowOf(*id) : -1;
    // The calls below emit selectionChanged at once, which runs rowsSelected(). The flag keeps
    // that from sending the selection back to the model as if the user had made it.
    showingSelection_ = true;
    // No selected id, or an id that has no row, clears the highlight.
    if (row < 0) {
        rows_->selectionModel()->clearSelection();
    } else {
        const QModelIndex index = listModel_->index(row);
        rows_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        rows_->scrollTo(index);
    }
    showingSelection_ = false;
}

void ClipListView::rowsSelected() {
    if (showingSelection_) {
        return;
    }
    const QModelIndexList selected = rows_->selectionModel()->selectedIndexes();
    if (selected.isEmpty()) {
        return; // a cleared selection is not a choice
    }
    const QUuid id = listModel_->clipAt(selected.first().row()).id;
    // With nothing selected in the model the comparison also counts as different, so a first
    // choice gets through.
    if (model_.selectedClipID() != id) {
        model_.selectClip(id);
    }
}

// The actions capture the clip's id and not its row, because rows may move or vanish while the
// menu is open.
QMenu* ClipListView::contextMenuFor(int row) {
    auto* menu = new QMenu(this);
    const ClipItem clip = listModel_->clipAt(row);
    const QUuid id = clip.id;
    QAction* trim = menu->addAction(tr("Set In & Out…"), this, [this, id] {
        // requestWindow() takes no clip, so the clip is selected before the call.
        model_.selectClip(id);
        model_.trim().requestWindow();
    });
    // A clip that cannot be read has no frames to set points on.
    trim->setEnabled(!clip.isUnusable());
    menu->addAction(tr("Remove"), this, [this, id] { model_.removeClip(id); });
    if (clip.status == ClipStatus::done) {
        menu->addAction(tr("Show in Folder"), this, [this, id] { model_.exporter().revealClip(id); });
    }
    return menu;
}

void ClipListView::moveClip(int source, int destination) {
    // Works on a copy that is handed back whole through setClips(), so a rejected move leaves the
    // model untouched.
    QList<ClipItem> clips = model_.clips();
    if (model_.exporter().isConverting() || source < 0 || source >= clips.size() || destination < 0 ||
        destination > clips.size()) {
        return;
    }
    // The destination is a gap counted while the clip is still in its old place; taking it out
    // shifts later gaps down by one. In A, B, C, D, moving row 1 to gap 3 gives target 2 and the
    // order A, C, B, D. Gaps 1 and 2 both give target 1, where B already is, so nothing happens.
    const int target = destination > source ? destination - 1 : destination;
    if (target == source) {
        return;
    }
    clips.move(source, target);
    model_.setClips(clips);
}

void ClipListView::setTargeted(bool targeted) {
    targeted_ = targeted;
    overlay_->setVisible(targeted);
    overlay_->raise();
}

void ClipListView::dragEnterEvent(QDragEnterEvent* event) {
    if (FileDrop::accepts(event->mimeData())) {
        event->acceptProposedAction();
        setTargeted(true);
    } else {
        event->ignore();
    }
}

void ClipListView::dragMoveEvent(QDragMoveEvent* event) {
    if (FileDrop::accepts(event->mimeData())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void ClipListView::dragLeaveEvent(QDragLeaveEvent*) {
    setTargeted(false);
}

void ClipListView::dropEvent(QDropEvent* event) {
    // A drop ends the hover without a leave event, so the highlight has to be removed here too.
    setTargeted(false);
    event->acceptProposedAction();
    model_.addURLs(FileDrop::loadURLs(event->mimeData()));
}

void ClipListView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    overlay_->setGeometry(rect());
}
