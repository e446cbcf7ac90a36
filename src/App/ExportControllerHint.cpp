// The note under the export options, which names the encoder once the engine has chosen it.
#include "App/ClipList.h"
#include "App/ExportController.h"
#include "App/LookController.h"
#include "Engine/FFmpegService.h"
#include "Engine/FilterGraph.h"

#include <algorithm>

// The setting alone does not make a join: with a single clip in the list this is false, and the
// hint speaks of encoder and audio as usual.
bool ExportController::joinsIntoOneVideo() const {
    return settings_.concatenateClips && clips_.size() > 1;
}

QString ExportController::exportHint() const {
    if (joinsIntoOneVideo()) {
        return tr("Clips are scaled to the first clip\u2019s size and joined in list order.");
    }
    const QList<ClipItem>& clips = clips_.clips();
    QString audio = settings_.removeAudio ? tr("Audio is stripped from the export.")
                                          : tr("Audio is copied when possible.");
    // Which depth the deepest clip is written at, with the codec chosen now.
    const auto deepest =
        std::max_element(clips.cbegin(), clips.cend(), [](const ClipItem& a, const ClipItem& b) {
            return a.colour.bitDepth < b.colour.bitDepth;
        });
    // An empty list yields cend(), so the iterator is tested before it is read.
    if (deepest != clips.cend() && deepest->colour.isDeep()) {
        audio += QLatin1Char(' ') + filters::depthNote(deepest->colour, settings_.codec) + QLatin1Char('.');
    }
    const bool anyHdr =
        std::any_of(clips.cbegin(), clips.cend(), [](const ClipItem& clip) { return clip.colour.isHdr(); });
    // Keeping HDR takes all three: an HDR clip, the setting and HEVC. With another codec the
    // setting has no effect on this note.
    if (anyHdr && settings_.keepHdr && settings_.codec == VideoCodec::hevc) {
        audio += QLatin1Char(' ') + tr("HDR clips keep their HDR; the grade works on the HDR signal.");
        if (look_.lutURL()) {
            audio += QLatin1Char(' ') + tr("Warning: a LUT made for SDR is applied to the HDR signal.");
        }
    }
    const auto encoder = hintEncoders_.constFind(int(settings_.codec));
    if (encoder == hintEncoders_.constEnd()) {
        return audio;
    }
    const QString via = encoder->hardware ? tr("Hardware encoding via %1.").arg(encoder->label)
                                          : tr("Software encoding via %1.").arg(encoder->label);
    return via + QLatin1Char(' ') + audio;
}

void ExportController::showEncoderHint() {
    encoderHintShown_ = true;
    const VideoCodec codec = settings_.codec;
    // A codec already known or being looked up is not asked for again, so this may be called
    // repeatedly.
    if (hintEncoders_.contains(int(codec)) || encoderLookups_.contains(int(codec))) {
        return;
    }
    // Marked before the call, because a coroutine runs at once up to its first suspension. If the
    // answer is ready immediately, lookUpEncoder removes the mark, and inserting it afterwards
    // would block later lookups.
    encoderLookups_.insert(int(codec));
    lookUpEncoder(codec);
}

QCoro::Task<void> ExportController::lookUpEncoder(VideoCodec codec) {
    // The controller may be deleted during the wait, so no member is touched until this pointer is
    // checked. The codec is passed by value: the answer is filed under the codec asked about, even
    // if the settings have changed since.
    const QPointer<ExportController> alive(this);
    // The same choice the export makes (and keeps for it), so the hint names what will be used.
    const EncoderChoice choice = co_await ffmpeg_.encoderFor(codec);
    if (!alive) {
        co_return;
    }
    encoderLookups_.remove(int(codec));
    hintEncoders_.insert(int(codec), choice);
    emit exportHintChanged();
}
