#pragma once

#include "App/AppSettings.h"

#include <QObject>
#include <QTimer>

class AppModel;
class FileDialogChooser;
class MainWindow;

// Keeps the window's choices between starts: puts what the settings file holds into the model, the
// window and the file dialogs once, before the window shows, and writes them back a moment after they
// change and when the window goes.
class WindowSettings : public QObject {
    Q_OBJECT

public:
    WindowSettings(AppSettings store, AppModel& model, MainWindow& window, FileDialogChooser& chooser,
                   QObject* parent = nullptr);
    ~WindowSettings() override;

    void restore();
    // What is kept now, as it would be written.
    SavedSettings current() const;
    bool saveNow();

    const QStringList& recentLUTs() const { return recent_; }

private:
    void setRecent(QStringList recent);
    void lutTaken();

    AppSettings store_;
    AppModel& model_;
    MainWindow& window_;
    FileDialogChooser& chooser_;
    QStringList recent_;
    QTimer saveSoon_;
    // The watermark placement that was kept, put back once its picture has been read.
    std::optional<SavedSettings> pendingPlacement_;
    bool restored_ = false;
};
