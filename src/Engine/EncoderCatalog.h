#pragma once

#include "Models/EncodeSettings.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>

class FFmpegService;

// One encoder of a codec, with the options it needs in place of the other's and its name for the export hint.
struct EncoderChoice {
    VideoCodec codec = VideoCodec::h264;
    QString encoderName;
    QStringList options;
    QString label;
    bool hardware = false;
    bool vaapi = false; // needs the render node, an upload at the end of the chain and no -pix_fmt

    bool operator==(const EncoderChoice&) const = default;
};

// Which encoder each codec uses on this machine: the first of its candidates that `ffmpeg -encoders` lists
// and that encodes one frame. Chosen once per process and ffmpeg executable.
class EncoderCatalog {
public:
    static constexpr const char* vaapiDevice = "/dev/dri/renderD128";

    // The candidates of a codec, most preferred first; the last is the software encoder.
    static QList<EncoderChoice> candidates(VideoCodec codec);
    static EncoderChoice softwareEncoder(VideoCodec codec);

    // Encoder names in the listing of `ffmpeg -hide_banner -encoders`.
    static QStringList listedEncoders(const QString& encodersOutput);

    // The first candidate that is listed and passes the trial; the software encoder when none does.
    static EncoderChoice select(VideoCodec codec, const QStringList& listed,
                                const std::function<bool(const EncoderChoice&)>& passesTrial);

    // A one-frame encode of a black 256x256 picture into the null muxer.
    static QStringList trialArguments(const EncoderChoice& encoder);

    // The export hint's first sentence, e.g. "Hardware encoding via NVENC."
    static QString hint(const EncoderChoice& encoder);

    // Lists and trials with the given ffmpeg on first need; later calls (and calls made while the first is
    // still running) get the same answer.
    static QCoro::Task<EncoderChoice> choose(FFmpegService& service, QString ffmpegPath, VideoCodec codec);

    // Forgets what was chosen (tests swap the ffmpeg they drive).
    static void clearCache();

    // The device node a hardware encoder cannot work without; empty when there is none to look for. A
    // candidate whose node is absent gets no trial: it could only fail, and trials cost every export start.
    static QString requiredDevice(const EncoderChoice& encoder);
    // How the presence of a node is told (QFileInfo::exists unless set; an empty function restores that).
    // Tests stand in for machines with other hardware.
    static void setDeviceCheck(std::function<bool(const QString& path)> exists);

    // How long a trial may take before it counts as failed.
    static constexpr int trialTimeoutMs = 15000;
};
