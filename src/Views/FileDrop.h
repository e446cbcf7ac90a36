#pragma once

#include <QList>
#include <QUrl>

class QMimeData;

// Turns what is dropped on the window into the files to add.
namespace FileDrop {

// True when the drag carries at least one local file or folder.
bool accepts(const QMimeData* data);

// The dropped local files in file-name order (numbers by value: clip2 before clip10; equal names keep their
// order). A dropped folder stands for the videos directly inside it, in the same order, where the folder
// stood.
QList<QUrl> loadURLs(const QMimeData* data);

// The same order for a list of files.
void sortByFileName(QList<QUrl>& urls);

} // namespace FileDrop
