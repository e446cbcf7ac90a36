#pragma once

#include <QListView>
#include <QWidget>

class AppModel;
class ClipList;
class ClipRowDelegate;
class QMenu;
class QStackedWidget;
class QToolButton;
class TextLabel;

// The rows of the clip list: selection, reordering by dragging rows, the Delete key.
class ClipRowsView : public QListView {
    Q_OBJECT

public:
    explicit ClipRowsView(QWidget* parent = nullptr);

signals:
    // A row was dropped so that it lands before the row now at `destination` (the row count: at the end).
    void moveRequested(int source, int destination);
    void deleteRequested(int row);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int destinationAt(const QPoint& position) const;
};

// The left column of the main window: the header with add and remove, the drop placeholder or the clip
// rows, and a drop target for files over the whole column, highlighted while something hovers.
class ClipListView : public QWidget {
    Q_OBJECT

public:
    explicit ClipListView(AppModel& model, QWidget* parent = nullptr);

    ClipRowsView* rows() const { return rows_; }
    ClipList* listModel() const { return listModel_; }
    QToolButton* addButton() const { return add_; }
    QToolButton* removeButton() const { return remove_; }
    TextLabel* reorderHint() const { return reorderHint_; }
    bool showsPlaceholder() const;
    bool isTargeted() const { return targeted_; }

    // The row's context menu, made as it would be shown (the caller owns it).
    QMenu* contextMenuFor(int row);
    // Moves a clip as a dragged row does: ignored while converting.
    void moveClip(int source, int destination);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void showSelection();
    void rowsSelected();
    void setTargeted(bool targeted);

    AppModel& model_;
    ClipList* listModel_ = nullptr;
    ClipRowDelegate* delegate_ = nullptr;
    ClipRowsView* rows_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QWidget* placeholder_ = nullptr;
    QWidget* overlay_ = nullptr;
    QToolButton* add_ = nullptr;
    QToolButton* remove_ = nullptr;
    TextLabel* reorderHint_ = nullptr;
    class QTimer* spinner_ = nullptr;
    bool targeted_ = false;
    bool showingSelection_ = false;
    int spinnerAngleStep_ = 0;
};
