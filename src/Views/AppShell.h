#pragma once

#include <QStringList>

#include <memory>

class AppModel;
class DesktopPalette;
class FileDialogChooser;
class MainWindow;
class QApplication;
class RunNotifier;
class SingleInstance;

// What the program is made of: the desktop's palette, the one model, the main window with its menus and
// the file dialogs that answer the model. The files given are added as if dropped on the window.
class AppShell {
public:
    AppShell(QApplication& app, const QStringList& files);
    ~AppShell();

    AppModel& model() const { return *model_; }
    MainWindow& window() const { return *window_; }
    DesktopPalette& palette() const { return *palette_; }

    // Files that later starts hand over join the list, and the window comes to the front.
    void acceptHandOvers(SingleInstance& instance);

private:
    std::unique_ptr<DesktopPalette> palette_;
    // Destroyed in reverse: the window goes before the model it shows.
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<FileDialogChooser> chooser_;
    std::unique_ptr<RunNotifier> notifier_;
};
