#pragma once

#include <QString>

// An advisory lock on a file, held for as long as the object lives. Whoever holds one is alive: the system
// lets go of it when its process ends, however it ends (a kill, a crash), so a file whose lock can be taken
// belongs to no running program.
class FileLock {
public:
    // Opens the file, creating it when there is none, and locks it. isHeld() tells whether that worked.
    explicit FileLock(const QString& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool isHeld() const { return descriptor_ >= 0; }

    // Whether a running program (this one too) holds a lock on the file. A file that cannot be opened is
    // taken as held: what we cannot judge, we leave alone.
    static bool isHeldByAnyone(const QString& path);

private:
    int descriptor_ = -1;
};
