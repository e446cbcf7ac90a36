/*
 * Prints one line of JSON for each file, in the order given, holding either its media details or
 * an error. The files are probed one after another, and a failed one does not keep the rest from
 * being tried. A stop request cancels the token that all the probes share, which ends the loop and
 * decides the exit status.
 */
#include "CliCommands.h"
#include "CliFiles.h"
#include "CliOutput.h"
#include "StopSignals.h"

#include "Engine/FFmpegService.h"
#include "Engine/FilterGraph.h"

#include <QFileInfo>

namespace CliCommands {

// The options are taken by value because the coroutine reads them after it has been suspended; a
// reference could outlive its object by then. The stops pointer is not owned and has to stay valid
// until the task ends.
QCoro::Task<int> probe(CliOptions options, StopSignals* stops) {
    FFmpegService ffmpeg;
    const CancelTokenPtr cancel = makeCancelToken();
    // The lambda holds its own copy of the token, and ffmpeg as the context object ties the
    // connection to this coroutine's lifetime.
    const QMetaObject::Connection stopConnection =
        QObject::connect(stops, &StopSignals::stopRequested, &ffmpeg, [cancel] { cancel->cancel(); });

    // One failure marks the whole run: a later success does not set this back, and only a stop
    // replaces it.
    int status = exitOK;
    for (const QString& file : options.files) {
        // The name is reported as the user typed it, not as the absolute path used for probing, so
        // a reader can match lines to arguments. The string comes with its quotes, which is why
        // none are added around it.
        const QString name = CliOutput::jsonString(file);
        // Only what exists but is no regular file is caught here: ffprobe would wait on a pipe for ever.
        if (QFileInfo::exists(file)) {
            if (const auto problem = CliFiles::inputProblem(file)) {
                CliOutput::printLine(QStringLiteral("{\"schema\":1,\"file\":") + name +
                                     QStringLiteral(",\"error\":") + CliOutput::jsonString(*problem) + u'}');
                status = exitFailed;
                continue;
            }
        }
        const QString path = QFileInfo(file).absoluteFilePath();
        const Result<MediaInfo> result = co_await ffmpeg.probe(path, cancel);
        // Asked before the result is looked at, so that a probe cut short by a stop is not
        // reported as a fault of the file. The file gets no line; those already printed stand.
        if (cancel->isCancelled()) {
            status = stops->stoppedStatus();
            break;
        }
        if (!result.ok()) {
            CliOutput::printLine(QStringLiteral("{\"schema\":1,\"file\":") + name +
                                 QStringLiteral(",\"error\":") +
                                 CliOutput::jsonString(result.error().message()) + u'}');
            status = exitFailed;
            continue;
        }
        const MediaInfo& info = result.value();
        // Members in a fixed order, so that the lines also read well to people and to line-based tools.
        QString line = QStringLiteral("{\"schema\":1,\"file\":") + name;
        // What the file does not say is null, never a made-up 0, "unknown" or 24.
        const auto number = [](const auto& value) {
            // Generic, so that it takes optionals of different number types; each is widened to
            // double for printing.
            return value ? CliOutput::jsonNumber(double(*value)) : QStringLiteral("null");
        };
        const auto text = [](const std::optional<QString>& value) {
            return value ? CliOutput::jsonString(*value) : QStringLiteral("null");
        };
        line += QStringLiteral(",\"duration\":") + number(info.duration);
        line += QStringLiteral(",\"width\":") + number(info.width);
        line += QStringLiteral(",\"height\":") + number(info.height);
        line += QStringLiteral(",\"codecName\":") + text(info.codecName);
        line += QStringLiteral(",\"pixFmt\":") + text(info.pixFmt);
        line += QStringLiteral(",\"fps\":") + number(info.fps);
        line += QStringLiteral(",\"hasAudio\":") +
                (info.hasAudio ? QStringLiteral("true") : QStringLiteral("false"));
        // How the length was found: files without one in their header are measured by their streams or
        // their last packet.
        line += QStringLiteral(",\"durationSource\":") +
                CliOutput::jsonString(MediaInfo::durationSourceName(info.durationSource));
        line += QStringLiteral(",\"nominalFps\":") + number(info.nominalFps);
        line += QStringLiteral(",\"averageFps\":") + number(info.averageFps);
        // The timecode is a plain string, not an optional: here empty means there is none.
        line += QStringLiteral(",\"timecode\":") +
                (info.timecode.isEmpty() ? QStringLiteral("null") : CliOutput::jsonString(info.timecode));
        QStringList tracks;
        for (const AudioTrack& track : info.audioTracks) {
            // One call of arg with all the values fills the places in a single pass, so a title
            // such as "Mix %1" is kept as it is. Chained calls would replace the "%1" inside it.
            tracks << QStringLiteral("{\"codecName\":%1,\"channels\":%2,\"channelLayout\":%3,\"language\":%4,"
                                     "\"title\":%5}")
                          .arg(CliOutput::jsonString(track.codecName), QString::number(track.channels),
                               CliOutput::jsonString(track.channelLayout),
                               CliOutput::jsonString(track.language), CliOutput::jsonString(track.title));
        }
        // A file without audio gives an empty array, not null.
        line += QStringLiteral(",\"audioTracks\":[") + tracks.join(u',') + u']';
        line += QStringLiteral(",\"bitDepth\":") + QString::number(info.colour.bitDepth);
        line += QStringLiteral(",\"interlaced\":") +
                (info.colour.isInterlaced() ? QStringLiteral("true") : QStringLiteral("false"));
        const QString colour = filters::colourLabel(info.colour);
        line += QStringLiteral(",\"colour\":") +
                (colour.isEmpty() ? QStringLiteral("null") : CliOutput::jsonString(colour));
        CliOutput::printLine(line + u'}');
    }
    QObject::disconnect(stopConnection);
    co_return status;
}

} // namespace CliCommands
