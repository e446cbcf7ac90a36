/*
 * Asks the desktop's file manager to show something by a D-Bus call, and opens a folder through
 * the desktop when that call fails. The call is asynchronous, so the fallback and onNothing then
 * run from the event loop, after the caller has moved on. Without a session bus they run before
 * the function returns.
 */
#include "App/FileManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>

namespace {

void openFolder(const QUrl& folder, const FileManager::NothingShown& onNothing) {
    if (!QDesktopServices::openUrl(folder) && onNothing) {
        onNothing();
    }
}

void show(const QString& method, const QUrl& target, const QUrl& fallback, QObject* context,
          FileManager::NothingShown onNothing) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolder(fallback, onNothing);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), method);
    call << QStringList{target.toString()} << QString();
    // A file manager that does not answer soon counts as none: the folder is opened instead.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 3000), context);
    // Context is both the watcher's parent and the receiver: once it is destroyed the lambda
    // cannot run, so neither fallback nor onNothing follows.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [fallback, onNothing](QDBusPendingCallWatcher* finished) {
                         if (finished->isError()) {
                             openFolder(fallback, onNothing); // no file manager on the bus
                         }
                         finished->deleteLater();
                     });
}

} // namespace

namespace FileManager {

void showItem(const QUrl& file, QObject* context, NothingShown onNothing) {
    // For /a/b.mp4 the fallback is /a, because opening the file itself would start its
    // application.
    show(QStringLiteral("ShowItems"), file, QUrl::fromLocalFile(QFileInfo(file.toLocalFile()).absolutePath()),
         context, std::move(onNothing));
}

void showFolder(const QUrl& folder, QObject* context, NothingShown onNothing) {
    show(QStringLiteral("ShowFolders"), folder, folder, context, std::move(onNothing));
}

} // namespace FileManager
