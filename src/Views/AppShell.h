#pragma once

#include <QStringList>

#include <memory>

class AppModel;
class DesktopPalette;
class EndSignals;
class FileDialogChooser;
class MainWindow;
class QApplication;
class RunNotifier;
class SingleInstance;
class WindowSettings;

// What the program is made of: the desktop's palette, the one model, the main window with its menus and
// the file dialogs that answer the model, the settings kept between starts, and the stop on SIGTERM. The
// files given are added as if dropped on the window.
class AppShell {
public:
    // settingsFile: where the settings are kept (empty: the XDG config folder's Loomcut/Loomcut.conf).
    AppShell(QApplication& app, const QStringList& files, const QString& settingsFile = {});
    ~AppShell();

    AppModel& model() const { return *model_; }
    MainWindow& window() const { return *window_; }
    DesktopPalette& palette() const { return *palette_; }
    WindowSettings& settings() const { return *settings_; }
    EndSignals& endSignals() const { return *endSignals_; }

    // Files that later starts hand over join the list, and the window comes to the front.
    void acceptHandOvers(SingleInstance& instance);

private:
    std::unique_ptr<DesktopPalette> palette_;
    // Destroyed in reverse: the window goes before the model it shows.
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<FileDialogChooser> chooser_;
    std::unique_ptr<RunNotifier> notifier_;
    std::unique_ptr<WindowSettings> settings_;
    std::unique_ptr<EndSignals> endSignals_;
};
