#include "Views/AppShell.h"

#include "App/AppModel.h"
#include "Views/FileDialogChooser.h"
#include "Views/FileDrop.h"
#include "Views/MainWindow.h"
#include "Views/Palette.h"
#include "Views/RunNotifier.h"
#include "Views/SingleInstance.h"

#include <QApplication>
#include <QDir>
#include <QUrl>

AppShell::AppShell(QApplication& app, const QStringList& files)
    : palette_(std::make_unique<DesktopPalette>(app))
    , model_(std::make_unique<AppModel>())
    , window_(std::make_unique<MainWindow>(*model_))
    , chooser_(std::make_unique<FileDialogChooser>(window_.get())) {
    model_->setFileChooser(chooser_.get());
    notifier_ = std::make_unique<RunNotifier>(*model_, *window_);
    QList<QUrl> dropped;
    for (const QString& file : files) {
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

AppShell::~AppShell() {
    notifier_.reset();
    model_->setFileChooser(nullptr);
    window_.reset();
}
