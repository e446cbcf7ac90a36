#include "Engine/Conversion.h"

#include <algorithm>

// The audio half of a conversion's command line: which tracks go in, and how each is written.

namespace {

// Codecs an MP4 holds as they are and players read there; the others (Vorbis, PCM, MP2, DTS…) are
// written as AAC.
bool mp4Carries(const QString& codec) {
    static constexpr const char* carried[] = {"aac", "ac3", "eac3", "mp3", "alac", "flac", "opus"};
    return std::any_of(std::begin(carried), std::end(carried),
                       [&](const char* name) { return codec == QLatin1String(name); });
}

// AAC holds at most 7.1; a track of unknown channels becomes stereo.
int aacChannels(const AudioTrack& track) {
    return track.channels > 0 ? std::min(track.channels, 8) : 2;
}

QString layoutName(const AudioTrack& track) {
    const QString& layout = track.channelLayout;
    const bool plain = !layout.isEmpty() && std::all_of(layout.cbegin(), layout.cend(), [](QChar c) {
        return c.isLetterOrNumber() || c == u'.' || c == u'(' || c == u')' || c == u'_';
    });
    if (plain && track.channels <= 8) {
        return layout;
    }
    static constexpr const char* byCount[] = {"stereo", "mono", "stereo", "2.1", "quad",
                                              "5.0",    "5.1",  "6.1",    "7.1"};
    return QLatin1String(byCount[aacChannels(track)]);
}

// An MP4 keeps a track's name only as its handler name, which players show as the track's title.
QStringList titleArguments(qsizetype index, const AudioTrack& track) {
    if (track.title.isEmpty()) {
        return {};
    }
    return {QStringLiteral("-metadata:s:a:%1").arg(index), QStringLiteral("handler_name=") + track.title};
}

} // namespace

namespace conversion {

int aacBitrateKbps(int channels) {
    return channels <= 2 ? 96 * std::max(channels, 1) : 64 * channels;
}

AudioArguments audioArguments(const ConversionRequest& request, int firstExtraInput) {
    AudioArguments result;
    const EncodeSettings& settings = request.settings;
    QList<AudioTrack> tracks;
    if (request.hasAudio) {
        tracks = request.audioTracks.isEmpty() ? QList<AudioTrack>{AudioTrack{}} : request.audioTracks;
    }
    const bool join = request.normalization && request.normalization->includeAudio;
    if (settings.removeAudio || (tracks.isEmpty() && !join)) {
        result.output << QStringLiteral("-an");
        return result;
    }

    QList<AudioTrack> written = tracks;
    if (join) {
        const QList<AudioTrack>& joined = request.normalization->audioTracks;
        AudioTrack stereo;
        stereo.channels = 2;
        written = joined.isEmpty() ? QList<AudioTrack>{stereo} : joined;
    }
    // One track keeps the unnumbered options it always had ("-c:a", "-ac"); several name their track
    // ("-c:a:1", "-ac:a:1").
    const bool numbered = written.size() > 1;
    const auto option = [numbered](const char* name, qsizetype index) {
        const QString base = QLatin1String(name);
        if (!numbered) {
            return base;
        }
        return base + (base.endsWith(QLatin1String(":a")) ? QStringLiteral(":") : QStringLiteral(":a:")) +
               QString::number(index);
    };
    const auto aac = [&](qsizetype index, const AudioTrack& track) {
        const int channels = aacChannels(track);
        return QStringList{option("-c:a", index), QStringLiteral("aac"),
                           option("-ar", index),  QStringLiteral("48000"),
                           option("-ac", index),  QString::number(channels),
                           option("-b:a", index), QString::number(aacBitrateKbps(channels)) + u'k'};
    };

    bool silence = false;
    int nextInput = firstExtraInput;
    for (qsizetype i = 0; i < written.size(); ++i) {
        const AudioTrack& track = written.at(i);
        if (i < tracks.size()) {
            result.output << QStringLiteral("-map") << QStringLiteral("0:a:%1?").arg(i);
            const QString& codec = tracks.at(i).codecName;
            const bool copy =
                !join && settings.copyAudio && !request.trim && (codec.isEmpty() || mp4Carries(codec));
            result.output << (copy ? QStringList{option("-c:a", i), QStringLiteral("copy")} : aac(i, track));
            result.output << titleArguments(i, track);
            continue;
        }
        // A part of a join whose clip lacks this track: silence in the join's layout, tagged as the track.
        result.inputs
            << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
            << QStringLiteral("anullsrc=channel_layout=%1:sample_rate=48000").arg(layoutName(track));
        result.output << QStringLiteral("-map") << QStringLiteral("%1:a:0").arg(nextInput++) << aac(i, track);
        if (!track.language.isEmpty()) {
            result.output << QStringLiteral("-metadata:s:a:%1").arg(i)
                          << QStringLiteral("language=") + track.language;
        }
        result.output << titleArguments(i, track);
        silence = true;
    }
    if (silence) {
        result.output << QStringLiteral("-shortest");
    }
    return result;
}

} // namespace conversion
