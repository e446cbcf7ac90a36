#pragma once

#include <QObject>
#include <QUrl>

#include <functional>

// Shows a file or a folder in the desktop's file manager, through its D-Bus interface; without one the
// desktop opens the folder (the file's folder, for a file). Returns at once; context ends the wait early.
// When nothing could show it, onNothing is called (with the context alive).
namespace FileManager {

using NothingShown = std::function<void()>;

void showItem(const QUrl& file, QObject* context, NothingShown onNothing = {});
void showFolder(const QUrl& folder, QObject* context, NothingShown onNothing = {});

} // namespace FileManager
