#include "Views/AppShell.h"

#include "App/AppModel.h"
#include "Views/FileDialogChooser.h"
#include "Views/MainWindow.h"
#include "Views/Palette.h"

#include <QApplication>
#include <QDir>
#include <QUrl>

AppShell::AppShell(QApplication& app, const QStringList& files)
    : palette_(std::make_unique<DesktopPalette>(app))
    , model_(std::make_unique<AppModel>())
    , window_(std::make_unique<MainWindow>(*model_))
    , chooser_(std::make_unique<FileDialogChooser>(window_.get())) {
    model_->setFileChooser(chooser_.get());
    QList<QUrl> dropped;
    for (const QString& file : files) {
        dropped << QUrl::fromLocalFile(QDir::current().absoluteFilePath(file));
    }
    model_->addURLs(dropped);
}

AppShell::~AppShell() {
    model_->setFileChooser(nullptr);
    window_.reset();
}
