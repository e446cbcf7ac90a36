#pragma once

#include "Engine/CancelToken.h"
#include "Engine/FFmpegError.h"
#include "Models/EncodeSettings.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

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
// and that encodes one frame. Each answer is worked out once per ffmpeg executable and kept for as long as
// the catalog lives; its owner hands it to the services that export (a service given none keeps its own).
// With a cache file the answers also outlive the program, for as long as the ffmpeg executable (its path,
// size and time), the device nodes the hardware encoders need and the boot stay the same.
// Main thread only.
class EncoderCatalog {
public:
    EncoderCatalog();
    ~EncoderCatalog();
    EncoderCatalog(const EncoderCatalog&) = delete;
    EncoderCatalog& operator=(const EncoderCatalog&) = delete;

    static constexpr const char* vaapiDevice = "/dev/dri/renderD128";

    // The candidates of a codec, most preferred first; the last is the software encoder.
    static QList<EncoderChoice> candidates(VideoCodec codec);
    static EncoderChoice softwareEncoder(VideoCodec codec);

    // Encoder names in the listing of `ffmpeg -hide_banner -encoders`.
    static QStringList listedEncoders(const QString& encodersOutput);

    // A one-frame encode of a black 256x256 picture into the null muxer.
    static QStringList trialArguments(const EncoderChoice& encoder);

    // Runs a tool to its end and gives its standard output (ToolRunner::run).
    using ToolRunner = std::function<QCoro::Task<Result<QString>>(QString program, QStringList arguments,
                                                                  CancelTokenPtr cancel)>;

    // Lists and trials with the given ffmpeg on first need; later calls (and calls made while the first is
    // still running) get the same answer.
    QCoro::Task<EncoderChoice> choose(ToolRunner run, QString ffmpegPath, VideoCodec codec);

    // Why an encoder asked for by name cannot be used here.
    enum class Refusal { notListed, noDevice, trialFailed };
    // Makes `encoder` the answer for its codec with this ffmpeg, whatever would have been chosen, once it is
    // listed, its device is there and (for hardware) it passes the trial; otherwise nothing changes and the
    // reason comes back. Must come before the first choose() of that codec.
    QCoro::Task<std::optional<Refusal>> pin(ToolRunner run, QString ffmpegPath, EncoderChoice encoder);

    // The device node a hardware encoder cannot work without; empty when there is none to look for. A
    // candidate whose node is absent gets no trial: it could only fail, and trials cost every export start.
    static QString requiredDevice(const EncoderChoice& encoder);
    // How the presence of a node is told (QFileInfo::exists unless set; an empty function restores that).
    // Tests stand in for machines with other hardware.
    void setDeviceCheck(std::function<bool(const QString& path)> exists);

    // How long a trial may take before it counts as failed.
    static constexpr int trialTimeoutMs = 15000;

    // Keeps the listings and choices in this file between programs (empty: in memory only). An unreadable
    // or damaged file counts as empty and is written anew. Set it before the first answer is asked for.
    void setCacheFile(QString path);
    // $XDG_CACHE_HOME/loomcut/encoders.json; empty when there is no cache folder.
    static QString defaultCacheFile();
    // Executables a cache file keeps answers for at most; the oldest make way.
    static constexpr int cachedExecutables = 8;

private:
    struct Cache;

    bool deviceAvailable(const EncoderChoice& encoder) const;
    QCoro::Task<QStringList> listing(ToolRunner run, QString ffmpegPath);
    // What the cache file holds for this ffmpeg as it is now, put into the memory cache (once per path).
    void recall(const QString& ffmpegPath);
    // Writes the memory cache's answers for this ffmpeg into the cache file.
    void remember(const QString& ffmpegPath);

    std::shared_ptr<Cache> cache_;                    // shared with a pin() still going when the catalog goes
    std::function<bool(const QString&)> deviceCheck_; // empty: the file system
    QString cacheFile_;
};
