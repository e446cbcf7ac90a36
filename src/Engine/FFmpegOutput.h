#pragma once

#include "Engine/FFmpegError.h"

#include <QString>

// How the engine hands files to ffmpeg and takes its results back.
namespace ffmpegoutput {

// An absolute path: a name can then never be read as an option ("-x.mp4") or a protocol ("http:x.mp4").
QString toolPath(const QString& path);

// The working name ffmpeg writes an output under: hidden, beside it, with the same extension (which picks
// the container).
QString partialPath(const QString& output);

// Moves a finished working file to its final name. Fails (and removes the working file) when ffmpeg wrote
// nothing, or when a file of the final name appeared meanwhile: nothing is overwritten.
Result<void> publish(const QString& partial, const QString& output, const QString& missingMessage);

} // namespace ffmpegoutput
