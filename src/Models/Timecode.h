#pragma once

#include <QString>

// SMPTE timecodes as ffmpeg reads and writes them: "HH:MM:SS:FF", with ";" (or ".") before the frames
// when drop-frame.
namespace Timecode {

bool isValid(const QString& text);

// The timecode `seconds` later in a clip of `fps` frames a second; empty when `start` is no timecode or
// the rate is unknown. Drop-frame codes stay drop-frame.
QString advanced(const QString& start, double seconds, double fps);

} // namespace Timecode
