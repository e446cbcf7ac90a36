#pragma once

#include <QWidget>

class MainWindow;
class QDialogButtonBox;
class QTreeWidget;

// Help ▸ Keyboard Shortcuts: every command of the main window's menus with its keys, read from the
// menus themselves so that the list cannot drift from them, then the keys that belong to a pane.
class ShortcutsWindow : public QWidget {
    Q_OBJECT

public:
    explicit ShortcutsWindow(MainWindow& window, QWidget* parent = nullptr);

    QTreeWidget* list() const { return list_; }
    // Every "command|keys" row, group by group, as shown (for the tests).
    QStringList rows() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fill();
    // Sizes the columns and the window to the rows.
    void fitToRows();

    MainWindow& window_;
    QTreeWidget* list_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
};
