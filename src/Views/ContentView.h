#pragma once

#include <QPointer>
#include <QWidget>

class AppModel;
class ClipListView;
class InspectorView;
#include <QMessageBox>
class QSplitter;
class StatusBarView;

// The main window's content: clip list, preview and inspector side by side above the status bar. It shows
// the model's error text in an alert, takes files dropped anywhere on the window, and asks for the trim
// editor whenever the model does.
class ContentView : public QWidget {
    Q_OBJECT

public:
    // preview: the picture pane in the middle (the content view owns it).
    ContentView(AppModel& model, QWidget* preview, QWidget* parent = nullptr);

    QSplitter* splitter() const { return splitter_; }
    ClipListView* clipList() const { return clipList_; }
    InspectorView* inspector() const { return inspector_; }
    StatusBarView* statusBar() const { return statusBar_; }
    // The alert on screen, if any.
    QMessageBox* errorAlert() const { return alert_; }

signals:
    // The model asked for the "In & Out" window.
    void trimEditorRequested();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void showError();

    AppModel& model_;
    QSplitter* splitter_ = nullptr;
    ClipListView* clipList_ = nullptr;
    InspectorView* inspector_ = nullptr;
    StatusBarView* statusBar_ = nullptr;
    QPointer<QMessageBox> alert_;
};
