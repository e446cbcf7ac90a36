#pragma once

#include "Engine/CancelToken.h"
#include "Engine/FFmpegError.h"
#include "Engine/MediaInfo.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class ToolRunner;

// How the engine hands files to ffmpeg and takes its results back.
namespace ffmpegoutput {

// An absolute path: a name can then never be read as an option ("-x.mp4") or a protocol ("http:x.mp4").
QString toolPath(const QString& path);

// Removes the working files of ours in a folder whose program is gone (killed, crashed, a power cut): only
// files named as WorkingFile names them, and of those only the ones no running program holds locked.
// Another running program's are never touched, nor any file of the user's, whatever it is called.
void removeAbandonedWorkingFiles(const QString& folder);

// A name taken by a file, a folder or even a dangling link.
bool isTaken(const QString& path);

// The name to try next when a file of this name appeared while ffmpeg wrote; empty gives up.
using NameIfTaken = std::function<QString(const QString& taken)>;

// Moves a finished working file (one that ffmpeg wrote something into) to its final name, or to the next name
// nameIfTaken offers when that one is taken: nothing is ever overwritten. Returns the name it got. Fails (and
// removes the working file) when ffmpeg wrote nothing (missingMessage) or no name could be had.
Result<QString> publish(const QString& partial, const QString& output, const QString& missingMessage,
                        const NameIfTaken& nameIfTaken = {});

// ffmpeg's errors name the file it was writing; the user knows only the name it was going to get.
FFmpegError namingOutput(const FFmpegError& error, const QString& partial, const QString& output);

// Whether the working file ffmpeg reported as written is a video: readable, with a picture stream and a
// length, and what the probe found. A file that is not never gets a final name. input names the clip
// (empty for a join).
QCoro::Task<Result<MediaInfo>> checkWritten(ToolRunner& runner, QString working, QString input,
                                            QString output, CancelTokenPtr cancel);

// The end of every conversion and join: checkWritten, then onWritten (when given) with what the probe
// found, then publish under output or the name nameIfTaken offers. Cancelled when the runner goes first.
QCoro::Task<Result<QString>> checkAndPublish(ToolRunner& runner, QString working, QString input,
                                             QString output, CancelTokenPtr cancel, NameIfTaken nameIfTaken,
                                             std::function<void(const MediaInfo& written)> onWritten = {});

} // namespace ffmpegoutput
