#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <QMessageBox>

class ExportController;
class QWidget;

// Stands between closing the main window and a running conversion. Closing during a run asks first; a
// stop, asked for or not, waits until the run has ended its tools and removed its partial and working
// files, and then closes the window.
class QuitGuard : public QObject {
    Q_OBJECT

public:
    QuitGuard(ExportController& exporter, QWidget& window);

    // True when the window may close now. Otherwise the guard has asked or is stopping the run, and closes
    // the window itself once the run has let go of its files.
    bool allowClose();
    // Stops the run without asking and closes the window when it has ended (the session is ending).
    void stopAndClose();
    // The question on screen, if any.
    QMessageBox* question() const { return question_; }

private:
    void closeWhenStopped();

    ExportController& exporter_;
    QWidget& window_;
    QPointer<QMessageBox> question_;
    bool stopping_ = false;
    bool mayClose_ = false;
    // A run that does not end in time does not keep the window open for ever; its tools are killed by then.
    QTimer deadline_;
};
