#include "App/FileManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>

namespace {

void show(const QString& method, const QUrl& target, const QUrl& fallback, QObject* context) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QDesktopServices::openUrl(fallback);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), method);
    call << QStringList{target.toString()} << QString();
    // A file manager that does not answer soon counts as none: the folder is opened instead.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 3000), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [fallback](QDBusPendingCallWatcher* finished) {
                         if (finished->isError()) {
                             QDesktopServices::openUrl(fallback); // no file manager on the bus
                         }
                         finished->deleteLater();
                     });
}

} // namespace

namespace FileManager {

void showItem(const QUrl& file, QObject* context) {
    show(QStringLiteral("ShowItems"), file, QUrl::fromLocalFile(QFileInfo(file.toLocalFile()).absolutePath()),
         context);
}

void showFolder(const QUrl& folder, QObject* context) {
    show(QStringLiteral("ShowFolders"), folder, folder, context);
}

} // namespace FileManager
