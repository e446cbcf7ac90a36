#include "Player/ClipPreviewPlayer.h"

#include "Player/PlayerLoadWaiter.h"
#include "Player/PlayerMpv.h"

#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <mpv/client.h>

#include <algorithm>
#include <cmath>

// Loading, seeking and playing the current item.

using namespace playermpv;

namespace {

// Demuxers without an index (MPEG transport and program streams) find a seek target by searching
// timestamps and often land past the keyframe before it, so the exact seek shows a later frame. Such files
// are read ahead into memory, where seeking is exact, and a seek that still lands late is repeated starting
// further back.
bool seeksByTimestampSearch(const QString& path) {
    const char* const suffixes[] = {".ts", ".mts", ".m2ts", ".m2t", ".mpg", ".mpeg", ".vob", ".m2v"};
    return std::any_of(std::begin(suffixes), std::end(suffixes), [&](const char* suffix) {
        return path.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
    });
}
constexpr int maximumSeekRetries = 3;
constexpr double retryOffsetsSeconds[maximumSeekRetries] = {2, 6, 20};

} // namespace

void ClipPreviewPlayer::dropItem() {
    pause();
    finishPendingLoad(false);
    ++loadSerial_;
    pendingLoad_ = nullptr;
    pendingEntry_ = -1;
    loaded_ = false;
    loadedEntry_ = -1;
    restartedEntry_ = -1;
    // A seek still in flight belongs to the item being dropped.
    ++seekGeneration_;
    if (handle_ != nullptr) {
        command(makeTag(Reply::none, 0), {QByteArrayLiteral("stop")});
    }
}

QCoro::Task<bool> ClipPreviewPlayer::load(QUrl url, QStringList sourceFilters) {
    ignoreTimeUpdates_ = true;
    dropItem();
    if (handle_ == nullptr || !url.isLocalFile() || url.toLocalFile().isEmpty()) {
        ignoreTimeUpdates_ = false;
        co_return false;
    }

    const std::uint64_t serial = loadSerial_;
    const std::weak_ptr<int> life = life_;
    auto waiter = std::make_unique<PlayerLoadWaiter>();
    pendingLoad_ = waiter.get();
    QTimer::singleShot(loadTimeoutMs_, waiter.get(), [waiter = waiter.get()] { waiter->finish(false); });
    // An absolute path: mpv cannot take it for a protocol or an option.
    const QString localPath = url.toLocalFile();
    QList<QByteArray> loadfile{QByteArrayLiteral("loadfile"), localPath.toUtf8(),
                               QByteArrayLiteral("replace")};
    QList<QByteArray> fileOptions;
    if (seeksByTimestampSearch(localPath)) {
        fileOptions << QByteArrayLiteral("cache=yes");
    }
    if (!sourceFilters.isEmpty()) {
        // The export's own filters (deinterlacing, tone mapping) through mpv's lavfi bridge, so that the
        // preview shows the picture the grade works on. %n% quotes the graph's commas from the list's.
        const QByteArray filters =
            "lavfi=[" + sourceFilters.join(QLatin1Char(',')).toUtf8() + "]," + QByteArray(centredChroma);
        fileOptions << "vf=%" + QByteArray::number(filters.size()) + "%" + filters;
    }
    if (!fileOptions.isEmpty()) {
        loadfile << fileOptions.join(',');
    }
    command(makeTag(Reply::load, serial), loadfile);

    const bool ok = co_await qCoro(waiter.get(), &PlayerLoadWaiter::done);
    if (life.expired() || serial != loadSerial_) {
        // The player is gone, or a later load() or unload() took over and owns its state now.
        co_return false;
    }
    pendingLoad_ = nullptr;
    if (!ok || activeEntry_ != pendingEntry_) {
        // Failed, timed out, or ended again before we got here: leave the player empty.
        pendingEntry_ = -1;
        command(makeTag(Reply::none, 0), {QByteArrayLiteral("stop")});
        ignoreTimeUpdates_ = false;
        co_return false;
    }
    loaded_ = true;
    loadedEntry_ = pendingEntry_;
    loadID_ = QUuid::createUuid();
    ignoreTimeUpdates_ = false;
    emit itemChanged();
    co_return true;
}

void ClipPreviewPlayer::unload() {
    ignoreTimeUpdates_ = true;
    dropItem();
    loadID_ = QUuid::createUuid();
    ignoreTimeUpdates_ = false;
    emit itemChanged();
}

void ClipPreviewPlayer::seek(double seconds) {
    if (!loaded_ || handle_ == nullptr) {
        return;
    }
    const double target = std::isnan(seconds) ? 0.0 : std::max(0.0, seconds);
    if (!std::isfinite(target)) {
        return;
    }
    seekTarget_ = target;
    seekRetries_ = 0;
    ignoreTimeUpdates_ = true;
    sendSeek();
}

void ClipPreviewPlayer::sendSeek() {
    // mpv replaces a pending seek by a newer one itself; the generation tells whose landing we see.
    ++seekGeneration_;
    command(makeTag(Reply::seek, std::uint64_t(seekGeneration_)),
            {QByteArrayLiteral("seek"), QByteArray::number(seekTarget_, 'f', 6),
             QByteArrayLiteral("absolute+exact")});
}

void ClipPreviewPlayer::handlePlaybackRestart() {
    // The restart that follows the reply of the latest seek is that seek landing; restarts of older
    // seeks arrive before it and leave the reports suppressed.
    if (seekRepliedGeneration_ != seekGeneration_ || !ignoreTimeUpdates_) {
        return;
    }
    if (loaded_ && seekRetries_ < maximumSeekRetries && seekLandedLate()) {
        const QByteArray offset = QByteArray::number(retryOffsetsSeconds[seekRetries_], 'f', 1);
        ++seekRetries_;
        // Kept for the rest of this file: it will need it again.
        mpv_set_property_string(handle_, "file-local-options/hr-seek-demuxer-offset", offset.constData());
        sendSeek();
        return;
    }
    ignoreTimeUpdates_ = false;
}

bool ClipPreviewPlayer::seekLandedLate() const {
    double position = 0;
    double duration = 0;
    double fps = 0;
    if (mpv_get_property(handle_, "time-pos", MPV_FORMAT_DOUBLE, &position) < 0 ||
        mpv_get_property(handle_, "duration", MPV_FORMAT_DOUBLE, &duration) < 0) {
        return false;
    }
    if (mpv_get_property(handle_, "container-fps", MPV_FORMAT_DOUBLE, &fps) < 0 || !(fps > 0)) {
        fps = 25;
    }
    const double frameSpan = 1.0 / fps;
    // Near the end the last frame is the right answer.
    if (seekTarget_ >= duration - frameSpan) {
        return false;
    }
    // Under load a timestamp-searching demuxer may restart with no video frame out at all (the position is
    // then the audio's): that seek found nothing either.
    std::int64_t frameWidth = 0;
    if (mpv_get_property(handle_, "video-out-params/w", MPV_FORMAT_INT64, &frameWidth) < 0) {
        return true;
    }
    return position > seekTarget_ + 1.5 * frameSpan;
}

void ClipPreviewPlayer::play() {
    if (!loaded_ || handle_ == nullptr) {
        return;
    }
    int paused = 0;
    mpv_set_property(handle_, "pause", MPV_FORMAT_FLAG, &paused);
    playing_ = true;
}

void ClipPreviewPlayer::pause() {
    playing_ = false;
    reportedTime_.reset();
    if (handle_ != nullptr) {
        int paused = 1;
        mpv_set_property(handle_, "pause", MPV_FORMAT_FLAG, &paused);
    }
}

std::optional<double> ClipPreviewPlayer::position() const {
    double seconds = 0;
    if (!loaded_ || handle_ == nullptr ||
        mpv_get_property(handle_, "time-pos", MPV_FORMAT_DOUBLE, &seconds) < 0) {
        return std::nullopt;
    }
    return seconds;
}
