#include "Engine/Concat.h"

#include "Engine/Conversion.h"
#include "Engine/FFmpegOutput.h"
#include "Engine/ToolFailure.h"
#include "Engine/WorkingFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSaveFile>
#include <QUuid>

namespace {

// Removes the list file however the join ends.
class ListFileGuard {
public:
    explicit ListFileGuard(QString path)
        : path_(std::move(path)) {}
    ~ListFileGuard() { QFile::remove(path_); }
    ListFileGuard(const ListFileGuard&) = delete;
    ListFileGuard& operator=(const ListFileGuard&) = delete;

private:
    QString path_;
};

bool hasLineBreak(const QString& path) {
    return path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r'));
}

// What must match between parts for their streams to be copied into one file: ffmpeg's copy join takes
// the first part's stream parameters for all of them and reports success even when the others differ,
// leaving a file that does not play past the first part.
QStringList streamSignatureArguments(const QString& path) {
    return {
        QStringLiteral("-v"),
        QStringLiteral("error"),
        QStringLiteral("-show_data_hash"),
        QStringLiteral("md5"),
        QStringLiteral("-show_entries"),
        QStringLiteral("stream=codec_type,codec_name,profile,level,width,height,pix_fmt,sample_aspect_ratio,"
                       "r_frame_rate,time_base,sample_rate,channels,channel_layout,extradata_hash"),
        QStringLiteral("-of"),
        QStringLiteral("json"),
        ffmpegoutput::toolPath(path)};
}

std::optional<QJsonArray> streamSignature(const QString& probeOutput) {
    const QJsonDocument document = QJsonDocument::fromJson(probeOutput.toUtf8());
    const QJsonValue streams = document.object().value(QStringLiteral("streams"));
    if (!streams.isArray()) {
        return std::nullopt;
    }
    return streams.toArray();
}

// How the list names a part: by its name when it lies in the list's folder ("./" keeps a name with a colon
// from being read as a protocol), else by its absolute path.
QString listEntry(const QString& input, const QString& listFolder) {
    const QFileInfo info(ffmpegoutput::toolPath(input));
    const bool beside = !listFolder.isEmpty() && QDir::cleanPath(info.absolutePath()) ==
                                                     QDir::cleanPath(ffmpegoutput::toolPath(listFolder));
    return beside ? QStringLiteral("./") + info.fileName() : info.absoluteFilePath();
}

} // namespace

namespace concat {

QString concatListText(const QStringList& inputs, const QString& listFolder) {
    QString text;
    for (const QString& input : inputs) {
        QString entry = listEntry(input, listFolder);
        entry.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
        text += QStringLiteral("file '") + entry + QStringLiteral("'\n");
    }
    return text;
}

QString uniqueConcatListName() {
    return QStringLiteral(".concat-") + QUuid::createUuid().toString(QUuid::WithoutBraces) +
           QStringLiteral(".txt");
}

QStringList concatArguments(const QString& listPath, const QString& output, bool copyStreams,
                            const EncodeSettings& settings, int width, int height,
                            const EncoderChoice& encoder, const QString& creationTime, int audioTracks) {
    QStringList args = ffmpegWritingPrefix();
    const bool vaapi = !copyStreams && encoder.vaapi;
    if (vaapi) {
        args << QStringLiteral("-vaapi_device") << QString::fromLatin1(EncoderCatalog::vaapiDevice);
    }
    args << QStringLiteral("-f") << QStringLiteral("concat") << QStringLiteral("-safe") << QStringLiteral("0")
         << QStringLiteral("-i") << listPath;
    // Left to itself ffmpeg takes one audio track; the parts carry the join's every track.
    if (audioTracks > 1) {
        args << QStringLiteral("-map") << QStringLiteral("0:v:0") << QStringLiteral("-map")
             << QStringLiteral("0:a?");
    }
    if (copyStreams) {
        args << QStringLiteral("-c") << QStringLiteral("copy");
    } else {
        if (vaapi) {
            args << QStringLiteral("-vf") << QStringLiteral("format=nv12,hwupload");
        }
        args << QStringLiteral("-c:v") << encoder.encoderName << QStringLiteral("-b:v")
             << QString::number(bitrateKbps(settings.quality, width, height, settings.codec)) +
                    QLatin1Char('k')
             << encoder.options;
        if (!vaapi) {
            args << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
        }
        if (settings.codec == VideoCodec::hevc) {
            args << QStringLiteral("-tag:v") << QStringLiteral("hvc1");
        }
        if (settings.removeAudio) {
            args << QStringLiteral("-an");
        } else {
            args << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a")
                 << QStringLiteral("192k");
        }
    }
    // The list demuxer carries no container tags of its parts.
    if (!creationTime.isEmpty()) {
        args << QStringLiteral("-metadata") << QStringLiteral("creation_time=") + creationTime;
    }
    args << QStringLiteral("-movflags") << QStringLiteral("+faststart") << QStringLiteral("-progress")
         << QStringLiteral("pipe:1") << QStringLiteral("-nostats") << ffmpegoutput::toolPath(output);
    return args;
}

namespace {

QCoro::Task<Result<void>> runConcat(ToolRunner& runner, QString listFolder, QString listName, QString output,
                                    double duration, bool copyStreams, EncodeSettings settings, int width,
                                    int height, EncoderChoice encoder, ToolRunner::ProgressHandler onProgress,
                                    CancelTokenPtr cancel, QString creationTime, int audioTracks) {
    const QStringList arguments =
        concatArguments(QStringLiteral("./") + listName, output, copyStreams, settings, width, height,
                        encoder, creationTime, audioTracks);
    const ToolRunner::LineHandler onLine = conversion::progressLines(onProgress, duration);
    const Result<QString> result = co_await runner.run(ToolRunner::binaryURL(QStringLiteral("ffmpeg")),
                                                       arguments, onLine, std::move(cancel), listFolder);
    if (!result.ok()) {
        co_return result.error();
    }
    co_return Result<void>();
}

} // namespace

QCoro::Task<Result<QString>> concatenate(ToolRunner& runner, EncoderCatalog& encoders, QStringList inputs,
                                         QString output, double duration, EncodeSettings settings, int width,
                                         int height, ToolRunner::ProgressHandler onProgress,
                                         CancelTokenPtr cancel, ffmpegoutput::NameIfTaken nameIfTaken,
                                         QString creationTime, int audioTracks) {
    if (inputs.isEmpty()) {
        co_return FFmpegError::conversionFailed(
            QCoreApplication::translate("FFmpegService", "No clips to concatenate."));
    }
    // The list is a working file of this join, beside the parts (the run's own folder), never in the
    // output folder. ffmpeg runs there and reads the list and those parts by name.
    const QString listFolder = QFileInfo(ffmpegoutput::toolPath(inputs.first())).absolutePath();
    const QString listName = uniqueConcatListName();
    const QString listPath = QDir(listFolder).filePath(listName);
    // The list holds one part a line: a line break inside a name would become a line of its own.
    for (const QString& input : inputs) {
        if (hasLineBreak(listEntry(input, listFolder))) {
            co_return FFmpegError::conversionFailed(
                QCoreApplication::translate("FFmpegService",
                                            "Cannot join %1: its name contains a line break.")
                    .arg(QFileInfo(input).fileName()));
        }
    }

    const QString absoluteOutput = ffmpegoutput::toolPath(output);
    {
        QSaveFile list(listPath);
        if (!list.open(QIODevice::WriteOnly) || list.write(concatListText(inputs, listFolder).toUtf8()) < 0 ||
            !list.commit()) {
            co_return FFmpegError::conversionFailed(
                QCoreApplication::translate("FFmpegService", "Could not write %1: %2")
                    .arg(QDir::toNativeSeparators(listPath), list.errorString()));
        }
    }
    const ListFileGuard removeList(listPath);

    QPointer<ToolRunner> self(&runner);
    const EncoderChoice encoder = co_await conversion::encoderFor(runner, encoders, settings.codec);
    if (!self) {
        co_return FFmpegError::cancelled();
    }

    // Every part must be readable: ffmpeg's join skips a part it cannot open and still reports success.
    // Only parts that match are copied.
    bool copyable = true;
    std::optional<QJsonArray> firstSignature;
    const QString ffprobe = ToolRunner::binaryURL(QStringLiteral("ffprobe"));
    for (const QString& input : inputs) {
        const QStringList probeArguments = streamSignatureArguments(input);
        // With the join's token, so that a stop while the parts are compared ends the join too.
        const Result<QString> probed = co_await runner.run(ffprobe, probeArguments, {}, cancel);
        if (!self || (!probed.ok() && probed.error().isCancelled())) {
            co_return FFmpegError::cancelled();
        }
        if (!probed.ok()) {
            co_return probed.error();
        }
        const std::optional<QJsonArray> signature = streamSignature(probed.value());
        if (!signature) {
            copyable = false; // unknown streams: let the encoder decide
            break;
        }
        if (!firstSignature) {
            firstSignature = signature;
        } else if (*signature != *firstSignature) {
            copyable = false;
            break;
        }
    }

    const std::unique_ptr<WorkingFile> working =
        runner.claimWorkingFile(absoluteOutput); // held until it is named
    const QString partial = working->path();
    Result<void> joined = FFmpegError::conversionFailed(
        QCoreApplication::translate("FFmpegService", "The parts differ in their streams."));
    if (copyable) {
        joined = co_await runConcat(runner, listFolder, listName, partial, duration, true, settings, width,
                                    height, encoder, onProgress, cancel, creationTime, audioTracks);
        if (!self) {
            co_return FFmpegError::cancelled();
        }
    }
    const bool stopped = !joined.ok() && (joined.error().isCancelled() || (cancel && cancel->isCancelled()));
    if (!joined.ok() && !stopped) {
        // Parts that differ in their streams cannot be copied into one file: encode them afresh.
        joined = co_await runConcat(runner, listFolder, listName, partial, duration, false, settings, width,
                                    height, encoder, onProgress, cancel, creationTime, audioTracks);
        if (!self) {
            co_return FFmpegError::cancelled();
        }
    }
    if (!joined.ok()) {
        QFile::remove(partial);
        co_return stopped
            ? FFmpegError::cancelled()
            : ToolFailure::explained(ffmpegoutput::namingOutput(joined.error(), partial, absoluteOutput),
                                     QStringLiteral("ffmpeg"), QString(), absoluteOutput);
    }
    co_return co_await ffmpegoutput::checkAndPublish(runner, partial, QString(), absoluteOutput, cancel,
                                                     nameIfTaken);
}

} // namespace concat
