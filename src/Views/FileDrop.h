#pragma once

#include <QList>
#include <QUrl>

class QMimeData;

// Turns what is dropped on the window into the files to add.
namespace FileDrop {

// True when the drag carries at least one file or folder (those of another host are named and skipped).
bool accepts(const QMimeData* data);

// The dropped files in file-name order (numbers by value: clip2 before clip10; equal names keep their
// order). A dropped folder stands for the videos directly inside it, in the same order, where the folder
// stood.
QList<QUrl> loadURLs(const QMimeData* data);

// Each folder among the files stands for the videos directly inside it, in file-name order, where it stood
// (the files given on the command line are taken as a drop is).
QList<QUrl> expandFolders(const QList<QUrl>& urls);

// The same order for a list of files.
void sortByFileName(QList<QUrl>& urls);

} // namespace FileDrop
