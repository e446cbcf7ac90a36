#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

class FFmpegService;

// What the About window names: the ffmpeg and mpv that this program found and uses.
namespace ToolVersions {

// "5.1.8-0+deb12u1" from the first line of `ffmpeg -version` ("ffmpeg version 5.1.8-0+deb12u1 Copyright…");
// empty when the text is not ffmpeg's.
QString ffmpegVersionFrom(const QString& output);
// The version of the ffmpeg the export runs, with its path; empty when there is none.
QCoro::Task<QString> ffmpeg(FFmpegService& service);

} // namespace ToolVersions
