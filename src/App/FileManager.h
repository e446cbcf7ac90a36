#pragma once

#include <QObject>
#include <QUrl>

// Shows a file or a folder in the desktop's file manager, through its D-Bus interface; without one the
// desktop opens the folder (the file's folder, for a file). Returns at once; context ends the wait early.
namespace FileManager {

void showItem(const QUrl& file, QObject* context);
void showFolder(const QUrl& folder, QObject* context);

} // namespace FileManager
