#pragma once

#include "Engine/CancelToken.h"
#include "Engine/FFmpegError.h"
#include "Engine/MediaInfo.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

class ToolRunner;

// What ffprobe (and a short ffmpeg pass) tell of a clip: duration, displayed frame size, codec, pixel
// format, rate, audio, rotation and colours.
namespace probe {

// How long one probe may take before it fails; long enough for a slow disk, short of a hang.
constexpr int defaultTimeoutMs = 60'000;

// The whole probe of a clip, with what its streams leave unsaid read from packets, fields and frames.
// Ends as cancelled once the runner is gone.
QCoro::Task<Result<MediaInfo>> probeClip(ToolRunner& runner, QString path, CancelTokenPtr cancel = {},
                                         int timeoutMs = defaultTimeoutMs);

QStringList probeArguments(const QString& path);
Result<MediaInfo> parseProbeOutput(const QString& json);
// For a clip whose container and streams give no duration: its packets' times (no decoding), and the
// end of the last of them.
QStringList lastPacketArguments(const QString& path);
std::optional<double> endOfLastPacket(const QString& csv);
// The rate a clip is taken to have from its nominal (r_frame_rate) and average rates.
std::optional<double> clipRate(std::optional<double> nominal, std::optional<double> average);
constexpr double maximumCameraFps = 240;
// Lenient readers of ffprobe's JSON members: numbers or texts of numbers.
double doubleValue(const QJsonValue& value);
qint64 intValue(const QJsonValue& value);
std::optional<double> frameRate(const QJsonValue& value);

// The colour facts of a video stream in ffprobe's JSON, and the members and side data that hold them.
VideoColour probedColour(const QJsonObject& stream);
QString probedColourEntries();
QString probedColourSideData();
// HDR10 metadata that the stream's side data does not hold may sit in the first frame's (HEVC SEI).
bool needsFrameHdrMetadata(const MediaInfo& info);
QStringList frameHdrMetadataArguments(const QString& path);
void readFrameHdrMetadata(const QString& json, VideoColour& colour);
// A stream that may hold fields but does not say: a short idet pass tells ("tt", "bb" or
// "progressive"; empty when the clip cannot be read).
bool needsFieldCheck(const MediaInfo& info);
constexpr int fieldCheckFrames = 60;
QStringList fieldCheckArguments(const QString& path);
QString fieldOrderFromCheck(const QString& output);
QCoro::Task<QString> checkFields(ToolRunner& runner, QString path, CancelTokenPtr cancel = {});

// The creation_time container tag of a file (ISO 8601 text), empty when it has none.
QCoro::Task<QString> creationTime(ToolRunner& runner, QString path, CancelTokenPtr cancel = {});

} // namespace probe
