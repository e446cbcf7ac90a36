#pragma once

#include "Engine/FileLock.h"

#include <QString>

#include <memory>
#include <set>

// The file ffmpeg writes an output under until it is whole: hidden, beside the output, with the output's
// extension (which picks the container), marked as ours and made unique by a fresh UUID. No two runs, of
// this program or of another one beside it, ever write the same file, and no file of the user's is ever
// taken for one. It is locked for as long as it lives (see FileLock), so one found unlocked was abandoned.
class WorkingFile {
public:
    // The working files a program holds now; those still in it when the program ends go with it.
    using Registry = std::set<QString>;

    // Creates and locks a fresh working file for output and enters it in the registry.
    WorkingFile(const QString& output, std::weak_ptr<Registry> registry);
    // Removes the file when it is still there, that is when it was never given its final name.
    ~WorkingFile();
    WorkingFile(const WorkingFile&) = delete;
    WorkingFile& operator=(const WorkingFile&) = delete;

    const QString& path() const { return path_; }

    // A fresh working name for output (an absolute path).
    static QString nameFor(const QString& output);
    // Whether a file name is one that nameFor gives: the mark and a whole UUID in their places.
    static bool isWorkingName(const QString& fileName);

private:
    QString path_;
    std::weak_ptr<Registry> registry_;
    FileLock lock_;
};
