#pragma once

#include "Engine/CancelToken.h"
#include "Engine/FFmpegError.h"
#include "Grading/CubeLUT.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

class FFmpegService;

// Reading the LUT a user chose into the one table the preview, the stills and the export all apply. A .cube
// is read by our own reader; the other formats the export takes are read by ffmpeg itself: its lut3d filter
// applied to an image of every grid colour gives the table exactly as the export would apply the file.
// A file that cannot be read is refused with a message that names it.
namespace LUTFiles {

// Larger files are refused before anything is read: the largest cube anyone uses (65 entries an edge,
// written at full precision) is about 11 MB, and reading hundreds of megabytes only to refuse them keeps
// the user waiting.
constexpr qint64 maximumFileBytes = 128LL * 1024 * 1024;

// Edge of the grid at which other formats are read: on it lie the points of every table of 2, 3, 5, 9, 17
// or 33 entries per edge, which it therefore reproduces exactly.
constexpr int sampledSize = 33;

// A .cube, read by our reader (the other formats need ffmpeg).
bool isCube(const QString& path);

// The refusal of a LUT file: its name and why.
QString refusal(const QString& path, const QString& reason);

// The table of a .cube file, or its refusal.
Result<CubeLUT> readCube(const QString& path);

// The ffmpeg command that applies the LUT at `lutPath` to the identity image (raw planar float RGB of
// sampledSize × sampledSize² pixels, entry order) and writes the result in the same form.
QStringList sampleArguments(const QString& lutPath, const QString& identityPath, const QString& outputPath);

// Any LUT file the export takes. Working files go to `workspace` and are removed again. A .cube never
// reaches ffmpeg: it is read on a worker thread, so that a large one keeps the caller's thread free; a
// cancelled read ends as cancelled, its table discarded.
QCoro::Task<Result<CubeLUT>> read(FFmpegService& ffmpeg, QString path, QString workspace,
                                  CancelTokenPtr cancel = {});

} // namespace LUTFiles
