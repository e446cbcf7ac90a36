#pragma once

#include "Engine/CancelToken.h"
#include "Engine/FFmpegError.h"
#include "Grading/CubeLUT.h"

#include <QString>

#include <qcoro/qcorotask.h>

class FFmpegService;

// Reading the LUT a user chose into the one table the preview, the stills and the export all apply, with
// LUTFileReader: ffmpeg only ever reads the cube staged from it. A file that cannot be read is refused with a
// message that names it.
namespace LUTFiles {

// Larger files are refused before anything is read: the largest cube anyone uses (65 entries an edge,
// written at full precision) is about 11 MB, and reading hundreds of megabytes only to refuse them keeps
// the user waiting.
constexpr qint64 maximumFileBytes = 128LL * 1024 * 1024;

// The refusal of a LUT file: its name and why.
QString refusal(const QString& path, const QString& reason);

// The table of any LUT file the program takes, or its refusal.
Result<CubeLUT> readFile(const QString& path);

// Any LUT file the program takes, read on a worker thread, so that a large one keeps the caller's thread
// free; a cancelled read ends as cancelled, its table discarded.
QCoro::Task<Result<CubeLUT>> read(FFmpegService& ffmpeg, QString path, QString workspace,
                                  CancelTokenPtr cancel = {});

} // namespace LUTFiles
