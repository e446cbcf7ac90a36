#pragma once

#include "Engine/FFmpegError.h"

#include <QString>

// ffmpeg's and ffprobe's failures in the program's own words. The tools explain a failure in their terms
// ("[mov,mp4,… @ 0x55…] moov atom not found", "Stream map '0:v:0' matches no streams"); the user learns
// what is wrong with which file. The tool's own last line goes to the log.
namespace ToolFailure {

enum class Cause {
    emptyFile,
    notAVideo,
    damaged,
    noVideoStream,
    noSpace,
    readDenied,
    writeDenied,
    readOnlyDisk,
    inputMissing,
    outputFolderMissing,
    unknown
};

// What a tool's error text says went wrong. input is the file read, output the file written (either may be
// empty); the input's first bytes tell a damaged video from a file that is no video at all.
Cause causeOf(const QString& toolText, const QString& input, const QString& output);

// The error as the user reads it: a failure of the tool with a known cause gets the program's words naming
// the file; every other error is passed on as it is.
FFmpegError explained(const FFmpegError& error, const QString& tool, const QString& input,
                      const QString& output);

// The words for a file without a video stream, which probing finds before any conversion.
QString noVideoStream(const QString& input);

// The words for a finished run whose working file is gone (its folder was deleted, say). input names the
// clip; for a join it is empty and the output names it.
QString notSaved(const QString& input, const QString& output);

// The words for a run that ended well but wrote a file that holds no video.
QString holdsNoVideo(const QString& input, const QString& output);

} // namespace ToolFailure
