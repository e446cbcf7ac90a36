#pragma once

#include "AudioTrack.h"
#include "ClipStatus.h"
#include "Grade.h"
#include "VideoColour.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

// One clip of the list, as a plain value. Equality and hashing cover every field.
struct ClipItem {
    // Shorter windows cannot be trimmed to: encoders need a few frames.
    static constexpr double minimumTrimWindow = 0.12;
    // In and out points this close to the clip's ends count as untrimmed.
    static constexpr double trimTolerance = 0.04;

    ClipItem() = default;
    explicit ClipItem(const QUrl& source);

    QUuid id = QUuid::createUuid();
    QUrl url;
    QString name;
    std::optional<double> duration;
    std::optional<int> width;
    std::optional<int> height;
    std::optional<QString> codecName;
    std::optional<double> fps;
    // The video's frames as its container counts them; unknown for containers that do not.
    std::optional<qint64> frameCount;
    // The YUV matrix the video is tagged with (ffprobe's name); empty when untagged.
    QString colorSpace;
    // Primaries, transfer, range, depth and field order of the video.
    VideoColour colour;
    bool hasAudio = true;
    // Every audio track in order, as probed; empty until then.
    QList<AudioTrack> audioTracks;
    // Data tracks an MP4 carries as they are (GPS telemetry), by number among the clip's data tracks.
    QList<int> carriedDataTracks;
    // The source's starting timecode; empty when it has none.
    QString timecode;
    Grade grade;
    double inPoint = 0;
    std::optional<double> outPoint;
    double previewFraction = 0.2;
    ClipStatus status = ClipStatus::ready;
    double progress = 0;
    std::optional<QString> errorMessage;
    // What the user should know about a clip that was converted all the same (it ended early).
    std::optional<QString> notice;
    std::optional<QUrl> outputURL;

    double effectiveInPoint() const;
    double effectiveOutPoint() const;
    std::optional<double> trimmedDuration() const;
    bool isTrimmed() const;
    // Probing found nothing in it that can be converted: it has no length, and errorMessage says why.
    bool isUnusable() const { return !duration && errorMessage.has_value(); }
    double playheadInWindow() const;
    QString durationLabel() const;
    QString resolutionLabel() const;

    bool operator==(const ClipItem&) const = default;

private:
    bool hasPositiveDuration() const { return duration.has_value() && *duration > 0; }
};
