#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The files a convert takes, as the user named them: paths read from a list ("-" for standard input,
// --files-from), and folders standing for the videos in them, in name order as a drop on the window has
// them.
namespace InputList {

// The paths of a list: NUL-separated when it holds a NUL (find -print0), else one a line; empty entries and
// a line's trailing carriage return are dropped, nothing else (spaces and leading dashes are names too).
QStringList parse(const QByteArray& list);

// The videos directly in a folder (and with `recursive` in its subfolders, each after the files of its
// parent), named as folder/name so that a relative folder gives relative paths.
QStringList videosIn(const QString& folder, bool recursive);

struct Expanded {
    QStringList files;
    // A message for each folder that held no video; those folders bring nothing.
    QStringList emptyFolders;
    // Set when the list named by --files-from could not be read: nothing is converted.
    std::optional<QString> unreadable;
};

// The files with "-" replaced by the paths readStandardInput gives, the --files-from list's paths after
// them, and every folder by its videos.
Expanded expand(const QStringList& files, const std::optional<QString>& filesFrom, bool recursive,
                const std::function<QByteArray()>& readStandardInput);

} // namespace InputList
