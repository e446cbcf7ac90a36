#include "Engine/Probe.h"

#include "Engine/FFmpegOutput.h"
#include "Engine/ToolFailure.h"
#include "Engine/ToolRunner.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

// The probe's runs of ffprobe and ffmpeg; what they print is read by the rest of probe::.

namespace probe {

QCoro::Task<Result<MediaInfo>> probeClip(ToolRunner& runner, QString path, CancelTokenPtr cancel,
                                         int timeoutMs) {
    // An absolute path can never be read as an option or a protocol prefix.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QString ffprobe = ToolRunner::binaryURL(QStringLiteral("ffprobe"));
    // A probe that does not answer (a pipe, a stalled network mount) ends as a failure, not a wait for ever.
    const CancelTokenPtr limit = makeCancelToken();
    bool timedOut = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &timer, [limit, &timedOut] {
        timedOut = true;
        limit->cancel();
    });
    timer.start(timeoutMs);
    const CancelHandlerScope stopWithCaller(cancel, [limit] { limit->cancel(); });
    QPointer<ToolRunner> self(&runner);
    const QStringList arguments = probeArguments(absolute);
    Result<QString> output = co_await runner.run(ffprobe, arguments, {}, limit);
    if (!self) {
        co_return FFmpegError::cancelled();
    }
    if (!output.ok()) {
        if (timedOut) {
            co_return FFmpegError::probeFailed(
                QCoreApplication::translate("probe", "ffprobe did not answer within %1 s.")
                    .arg(timeoutMs / 1000.0));
        }
        co_return ToolFailure::explained(output.error(), QStringLiteral("ffprobe"), path, {});
    }
    const Result<MediaInfo> parsed = parseProbeOutput(output.value());
    if (!parsed.ok()) {
        co_return parsed;
    }
    MediaInfo info = parsed.value();
    // Nothing of a file without a picture can be graded or shown: it fails here, before any run.
    if (!info.hasVideo) {
        co_return FFmpegError::conversionFailed(ToolFailure::noVideoStream(path));
    }
    if (!info.duration && !info.isStillImage) {
        // Neither the container nor a stream says how long the clip is: its last packet's end does.
        const QStringList packetArguments = lastPacketArguments(absolute);
        const Result<QString> packets = co_await runner.run(ffprobe, packetArguments, {}, limit);
        if (!self) {
            co_return FFmpegError::cancelled();
        }
        if (packets.ok()) {
            if (const auto end = endOfLastPacket(packets.value())) {
                info.duration = end;
                info.durationSource = MediaInfo::DurationSource::packets;
            }
        } else if (packets.error().isCancelled() && !timedOut) {
            co_return FFmpegError::cancelled();
        }
    }
    if (needsFieldCheck(info)) {
        info.colour.fieldOrder = co_await checkFields(runner, absolute, cancel);
        if (!self) {
            co_return FFmpegError::cancelled();
        }
    }
    if (needsFrameHdrMetadata(info)) {
        const Result<QString> frame =
            co_await runner.run(ffprobe, frameHdrMetadataArguments(absolute), {}, limit);
        if (!self) {
            co_return FFmpegError::cancelled();
        }
        if (frame.ok()) {
            readFrameHdrMetadata(frame.value(), info.colour);
        }
    }
    co_return info;
}

QCoro::Task<QString> checkFields(ToolRunner& runner, QString path, CancelTokenPtr cancel) {
    const Result<QString> output = co_await runner.run(ToolRunner::binaryURL(QStringLiteral("ffmpeg")),
                                                       fieldCheckArguments(path), {}, std::move(cancel));
    // A clip idet cannot read is left as the stream says (unknown): its conversion will say what is wrong.
    co_return output.ok() ? fieldOrderFromCheck(output.value()) : QString();
}

QCoro::Task<QString> creationTime(ToolRunner& runner, QString path, CancelTokenPtr cancel) {
    const QStringList arguments{QStringLiteral("-v"),
                                QStringLiteral("error"),
                                QStringLiteral("-show_entries"),
                                QStringLiteral("format_tags=creation_time"),
                                QStringLiteral("-of"),
                                QStringLiteral("default=noprint_wrappers=1:nokey=1"),
                                ffmpegoutput::toolPath(path)};
    const Result<QString> output =
        co_await runner.run(ToolRunner::binaryURL(QStringLiteral("ffprobe")), arguments, {}, cancel);
    if (!output.ok()) {
        co_return QString();
    }
    const QString text = output.value().trimmed();
    // A tag is one line of a date; anything else is not passed on to a command line.
    if (text.contains(u'\n') || text.size() > 64) {
        co_return QString();
    }
    co_return text;
}

} // namespace probe
