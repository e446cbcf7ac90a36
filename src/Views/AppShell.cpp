/*
 * Wires the program together and takes it apart in a fixed order. The constructor gives the model
 * its file chooser, restores the settings and only then adds the files from the command line.
 * Files from the start and files handed over later take the same path through
 * FileDrop::expandFolders into the model.
 */
#include "Views/AppShell.h"

#include "App/AppModel.h"
#include "Views/EndSignals.h"
#include "Views/FileDialogChooser.h"
#include "Views/FileDrop.h"
#include "Views/MainWindow.h"
#include "Views/Palette.h"
#include "Views/QuitGuard.h"
#include "Views/RunNotifier.h"
#include "Views/SingleInstance.h"
#include "Views/WindowSettings.h"

#include <QApplication>
#include <QDir>
#include <QUrl>

AppShell::AppShell(QApplication& app, const QStringList& files, const QString& settingsFile)
    : palette_(std::make_unique<DesktopPalette>(app))
    , model_(std::make_unique<AppModel>())
    , window_(std::make_unique<MainWindow>(*model_))
    , chooser_(std::make_unique<FileDialogChooser>(window_.get())) {
    model_->setFileChooser(chooser_.get());
    notifier_ = std::make_unique<RunNotifier>(*model_, *window_);
    settings_ = std::make_unique<WindowSettings>(
        AppSettings(settingsFile.isEmpty() ? AppSettings::defaultFile() : settingsFile), *model_, *window_,
        *chooser_);
    settings_->restore();
    // The session is ending: no question, the run stops cleanly and the window closes.
    endSignals_ = std::make_unique<EndSignals>();
    // The window is the connection's context object, so the lambda cannot run with its raw pointer
    // once the window is gone.
    QObject::connect(endSignals_.get(), &EndSignals::endRequested, window_.get(),
                     [window = window_.get()] { window->quitGuard()->stopAndClose(); });
    QList<QUrl> dropped;
    for (const QString& file : files) {
        // Relative names are resolved against this process's working folder; absolute ones stay as
        // they are.
        dropped << QUrl::fromLocalFile(QDir::current().absoluteFilePath(file));
    }
    model_->addURLs(FileDrop::expandFolders(dropped));
}

void AppShell::acceptHandOvers(SingleInstance& instance) {
    QObject::connect(
        &instance, &SingleInstance::filesReceived, model_.get(),
        [model = model_.get()](const QList<QUrl>& urls) { model->addURLs(FileDrop::expandFolders(urls)); });
    QObject::connect(&instance, &SingleInstance::activationRequested, window_.get(),
                     [window = window_.get()] {
                         window->show();
                         window->raise();
                         window->activateWindow();
                     });
}

// Everything that refers to the window goes before it. The model outlives the chooser, so its
// pointer is cleared first; otherwise it would dangle while the remaining members are destroyed.
AppShell::~AppShell() {
    endSignals_.reset();
    settings_.reset(); // writes the settings while the window is still there to read
    notifier_.reset();
    model_->setFileChooser(nullptr);
    window_.reset();
}
