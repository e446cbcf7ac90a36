/*
 * Lists the program's keyboard shortcuts in two columns under group titles. fill() reads the menu
 * shortcuts from the main window's menu bar and adds the keys of the other places from fixed rows.
 * The constructor fills the list before fitToRows() measures it and sizes the window. Each later
 * show fills the list again but leaves the size alone, so a size chosen by the user stays.
 */
#include "Views/ShortcutsWindow.h"

#include "Views/MainWindow.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString keyText(const QKeySequence& keys) {
    return keys.toString(QKeySequence::NativeText);
}

// A menu text as it reads, without its mnemonic marks ("Set &In && Out…" reads "Set In & Out…").
QString plain(QString text) {
    // Doubled marks are parked as a control character first; otherwise removing the single ones
    // would take them as well.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

} // namespace

ShortcutsWindow::ShortcutsWindow(MainWindow& window, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , window_(window) {
    setWindowTitle(tr("Keyboard Shortcuts"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    list_ = new QTreeWidget;
    list_->setColumnCount(2);
    list_->setHeaderLabels({tr("Command"), tr("Keys")});
    list_->setRootIsDecorated(false);
    list_->setItemsExpandable(false);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFocusPolicy(Qt::NoFocus); // a list to read: nothing in it is chosen
    list_->setIndentation(0);
    list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    list_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    list_->header()->setStretchLastSection(false);
    column->addWidget(list_, 1);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Close);
    // The Close button has the reject role, so a click on it arrives as rejected().
    connect(buttons_, &QDialogButtonBox::rejected, this, &QWidget::close);
    column->addWidget(buttons_);
    fill();
    fitToRows();
}

void ShortcutsWindow::showEvent(QShowEvent* event) {
    fill(); // texts such as Play and Pause change with the model
    QWidget::showEvent(event);
}

void ShortcutsWindow::fill() {
    list_->clear();
    QFont bold = list_->font();
    bold.setBold(true);
    const int line = list_->fontMetrics().height();
    const int rowHeight = line + 8;
    // Ten pixels more than a row. With the title aligned to the bottom, they become the gap above
    // it: a line of 16 gives rows of 24 and titles of 34.
    const int groupHeight = line + 18;
    const auto group = [&](const QString& title) {
        // A group's title stands apart from the rows of the group before it; the first has none.
        const bool first = list_->topLevelItemCount() == 0;
        auto* item = new QTreeWidgetItem(list_, {title});
        item->setFont(0, bold);
        // Works only on an item that is in a tree, which the constructor above has seen to.
        item->setFirstColumnSpanned(true);
        item->setTextAlignment(0, Qt::AlignLeft | Qt::AlignBottom);
        item->setSizeHint(0, QSize(0, first ? rowHeight : groupHeight));
    };
    const auto row = [&](const QString& command, const QString& keys) {
        auto* item = new QTreeWidgetItem(list_, {command, keys});
        item->setSizeHint(0, QSize(0, rowHeight));
    };
    for (QAction* menuAction : window_.menuBar()->actions()) {
        const QMenu* menu = menuAction->menu();
        if (menu == nullptr) {
            continue;
        }
        // Gathered before the title is written, so that a menu without shortcuts leaves no empty
        // group behind.
        QList<QPair<QString, QString>> rows;
        // Only the menu's direct entries are visited; the entries inside a submenu are not listed.
        // Of an action with several shortcuts, the first is shown.
        for (QAction* action : menu->actions()) {
            if (!action->shortcut().isEmpty()) {
                rows.append({plain(action->text()), keyText(action->shortcut())});
            }
        }
        if (rows.isEmpty()) {
            continue;
        }
        group(plain(menuAction->text()));
        for (const auto& [command, keys] : rows) {
            row(command, keys);
        }
    }
    // From here on the keys are written out by hand and not read from actions, so a change to a
    // key elsewhere does not show up here by itself.
    group(tr("Preview (when the picture has focus)"));
    row(tr("Play or pause"), keyText(QKeySequence(Qt::Key_Space)));
    row(tr("Move the split divider"),
        tr("%1, %2; with %3 farther")
            .arg(keyText(QKeySequence(Qt::Key_Left)), keyText(QKeySequence(Qt::Key_Right)), tr("Shift")));
    row(tr("Move the watermark (when it has focus)"), tr("Arrow keys; with %1 farther").arg(tr("Shift")));
    group(tr("In & Out window"));
    row(tr("Play or pause the original"), keyText(QKeySequence(Qt::Key_Space)));
    row(tr("Pause"), keyText(QKeySequence(Qt::Key_K)));
    row(tr("Set the in point"), keyText(QKeySequence(Qt::Key_I)));
    row(tr("Set the out point"), keyText(QKeySequence(Qt::Key_O)));
    row(tr("Step a frame"),
        tr("%1, %2").arg(keyText(QKeySequence(Qt::Key_Left)), keyText(QKeySequence(Qt::Key_Right))));
    row(tr("Step a second"), tr("%1, %2").arg(keyText(QKeySequence(Qt::SHIFT | Qt::Key_Left)),
                                              keyText(QKeySequence(Qt::SHIFT | Qt::Key_Right))));
    row(tr("Go to the in or out point"),
        tr("%1, %2").arg(keyText(QKeySequence(Qt::Key_Home)), keyText(QKeySequence(Qt::Key_End))));
    row(tr("Done"), keyText(QKeySequence(Qt::Key_Return)));
    group(tr("Clip list"));
    row(tr("Remove the selected clip"), keyText(QKeySequence(Qt::Key_Delete)));
}

void ShortcutsWindow::fitToRows() {
    // The keys keep a margin from the list's edge, and the window shows every row where the screen
    // allows, so that reading the list needs no scrolling.
    list_->resizeColumnToContents(1);
    const int gap = 2 * list_->fontMetrics().averageCharWidth();
    list_->header()->setSectionResizeMode(1, QHeaderView::Fixed);
    list_->header()->resizeSection(1, list_->header()->sectionSize(1) + gap);
    list_->resizeColumnToContents(0);
    int rowsHeight = 0;
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        // The height as laid out, which can be zero for every row while the window has not been
        // shown.
        rowsHeight += list_->visualItemRect(list_->topLevelItem(i)).height();
    }
    if (rowsHeight == 0) { // not laid out yet: the size hints say as much
        for (int i = 0; i < list_->topLevelItemCount(); ++i) {
            // The heights that fill() gave the rows and titles, so the sum matches the later
            // layout closely.
            rowsHeight += list_->topLevelItem(i)->sizeHint(0).height();
        }
    }
    const QMargins margins = layout()->contentsMargins();
    const int frame = 2 * list_->frameWidth();
    // Adds up everything stacked in the column, from the top margin through header, rows and
    // buttons to the bottom margin, so a widget added to the layout has to be added here too.
    const int wanted = margins.top() + list_->header()->sizeHint().height() + rowsHeight + frame +
                       layout()->spacing() + buttons_->sizeHint().height() + margins.bottom();
    // Room for the vertical scroll bar is always kept, so that its appearing does not squeeze the
    // command column.
    const int wantedWidth = margins.left() + list_->columnWidth(0) + gap + list_->header()->sectionSize(1) +
                            frame + list_->verticalScrollBar()->sizeHint().width() + margins.right();
    // At least 560 by 420, even for a short list.
    QSize size(std::max(560, wantedWidth), std::max(420, wanted));
    if (const QScreen* shown = screen()) {
        // Applied last, so the screen wins over both the rows and the minimum: with 1080 pixels
        // available the window is at most 972 high, and the list scrolls.
        size = size.boundedTo(shown->availableGeometry().size() * 9 / 10);
    }
    resize(size);
}

QStringList ShortcutsWindow::rows() const {
    QStringList texts;
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list_->topLevelItem(i);
        // A group title has no second column and comes out alone; a row comes out as command and
        // keys with a bar between them, such as "Pause|K".
        texts << (item->text(1).isEmpty() ? item->text(0) : item->text(0) + QLatin1Char('|') + item->text(1));
    }
    return texts;
}
