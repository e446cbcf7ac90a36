#pragma once

#include <QStringList>

#include <memory>

class AppModel;
class DesktopPalette;
class FileDialogChooser;
class MainWindow;
class QApplication;

// What the program is made of: the desktop's palette, the one model, the main window with its menus and
// the file dialogs that answer the model. The files given are added as if dropped on the window.
class AppShell {
public:
    AppShell(QApplication& app, const QStringList& files);
    ~AppShell();

    AppModel& model() const { return *model_; }
    MainWindow& window() const { return *window_; }
    DesktopPalette& palette() const { return *palette_; }

private:
    std::unique_ptr<DesktopPalette> palette_;
    // Destroyed in reverse: the window goes before the model it shows.
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<FileDialogChooser> chooser_;
};
