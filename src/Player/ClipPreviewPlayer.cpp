#include "Player/ClipPreviewPlayer.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMetaObject>

#include <qcoro/qcorosignal.h>

#include <mpv/client.h>
#include <mpv/render.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <string_view>
#include <vector>

namespace {
Q_LOGGING_CATEGORY(lcMpv, "loomcut.mpv", QtWarningMsg)
}

// The result of one load, handed from the event handler to the waiting load() through the event loop, so
// the coroutine never resumes inside mpv's event drain. The first result wins.
class PlayerLoadWaiter : public QObject {
    Q_OBJECT

public:
    void finish(bool ok) {
        if (finished_) {
            return;
        }
        finished_ = true;
        QMetaObject::invokeMethod(
            this, [this, ok] { emit done(ok); }, Qt::QueuedConnection);
    }

signals:
    void done(bool ok);

private:
    bool finished_ = false;
};

namespace {

// Reply tags of asynchronous commands: the kind in the top bits, a serial or seek generation below.
constexpr std::uint64_t tagKindShift = 56;
constexpr std::uint64_t tagValueMask = (std::uint64_t(1) << tagKindShift) - 1;
enum class Reply : std::uint64_t { none = 0, load = 1, seek = 2 };

std::uint64_t makeTag(Reply kind, std::uint64_t value) {
    return (std::uint64_t(kind) << tagKindShift) | (value & tagValueMask);
}

constexpr std::uint64_t eofObservation = 1;
constexpr std::uint64_t colourMatrixObservation = 2;

// Demuxers without an index (MPEG transport and program streams) find a seek target by searching
// timestamps and often land past the keyframe before it, so the exact seek shows a later frame. Such files
// are read ahead into memory, where seeking is exact, and a seek that still lands late is repeated starting
// further back.
bool seeksByTimestampSearch(const QString& path) {
    static const QStringList suffixes{".ts", ".mts", ".m2ts", ".m2t", ".mpg", ".mpeg", ".vob", ".m2v"};
    return std::any_of(suffixes.begin(), suffixes.end(),
                       [&](const QString& suffix) { return path.endsWith(suffix, Qt::CaseInsensitive); });
}
constexpr int maximumSeekRetries = 3;
constexpr double retryOffsetsSeconds[maximumSeekRetries] = {2, 6, 20};

void setOption(mpv_handle* handle, const char* name, const char* value) {
    const int status = mpv_set_option_string(handle, name, value);
    if (status < 0) {
        qCWarning(lcMpv) << "option" << name << "=" << value << "rejected:" << mpv_error_string(status);
    }
}

std::int64_t entryIdOf(const mpv_node& result) {
    if (result.format != MPV_FORMAT_NODE_MAP || result.u.list == nullptr) {
        return -1;
    }
    for (int i = 0; i < result.u.list->num; ++i) {
        if (qstrcmp(result.u.list->keys[i], "playlist_entry_id") == 0 &&
            result.u.list->values[i].format == MPV_FORMAT_INT64) {
            return result.u.list->values[i].u.int64;
        }
    }
    return -1;
}

// Whether anything could play sound here: a PipeWire or PulseAudio server of this session, or a sound card.
// Without one, trying the outputs in turn makes ALSA and PipeWire print their own errors on the terminal,
// which no option of mpv's keeps quiet.
bool soundOutputPresent() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString pipewire = qEnvironmentVariable("PIPEWIRE_RUNTIME_DIR", runtime);
    if (!qEnvironmentVariableIsEmpty("PULSE_SERVER") ||
        (!pipewire.isEmpty() && QFileInfo::exists(pipewire + QStringLiteral("/pipewire-0"))) ||
        (!runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/pulse/native")))) {
        return true;
    }
    return !QDir(QStringLiteral("/dev/snd")).entryList({QStringLiteral("pcm*")}, QDir::System).isEmpty();
}

} // namespace

ClipPreviewPlayer::ClipPreviewPlayer(bool usesGPUPreview, QObject* parent, const MpvOptions& options)
    : QObject(parent)
    , usesGPUPreview_(usesGPUPreview) {
    // mpv refuses to start unless numbers are parsed the C way, and Qt set the locale from the environment.
    std::setlocale(LC_NUMERIC, "C");
    handle_ = mpv_create();
    if (handle_ == nullptr) {
        qCWarning(lcMpv) << "libmpv could not be started; clips will be shown as stills";
        return;
    }

    // Nothing reaches the terminal; errors come through our own logging category.
    setOption(handle_, "terminal", "no");
    setOption(handle_, "msg-level", "all=error");
    // An embedded player: no user configuration, scripts, key bindings or on-screen controller.
    setOption(handle_, "config", "no");
    setOption(handle_, "load-scripts", "no");
    setOption(handle_, "ytdl", "no");
    setOption(handle_, "input-default-bindings", "no");
    setOption(handle_, "input-vo-keyboard", "no");
    setOption(handle_, "osc", "no");
    // A clip is one local file: a playlist or HLS text under a video name must not make the player open
    // other files or network addresses, and no side files are picked up.
    setOption(handle_, "access-references", "no");
    setOption(handle_, "sub-auto", "no");
    setOption(handle_, "audio-file-auto", "no");
    // Frames are drawn only through a render context attached by a view.
    setOption(handle_, "vo", "null");
    setOption(handle_, "gpu-hwdec-interop", "no");
    // A view draws each frame when mpv says it is new; any offset makes the GUI thread wait for it.
    setOption(handle_, "video-timing-offset", "0");
    setOption(handle_, "audio-fallback-to-null", "yes");
    hasAudioOutput_ = soundOutputPresent();
    if (!hasAudioOutput_) {
        setOption(handle_, "ao", "null");
    }
    // Stay on the last frame at the end of a clip, paused, instead of closing it.
    setOption(handle_, "keep-open", "yes");
    setOption(handle_, "idle", "yes");
    setOption(handle_, "pause", "yes");
    for (const auto& [name, value] : options) {
        setOption(handle_, name.constData(), value.constData());
        if (name == "ao" && value == "null") {
            hasAudioOutput_ = false;
        }
    }

    if (const int status = mpv_initialize(handle_); status < 0) {
        qCWarning(lcMpv) << "libmpv could not be initialised:" << mpv_error_string(status);
        mpv_terminate_destroy(handle_);
        handle_ = nullptr;
        return;
    }
    mpv_request_log_messages(handle_, "error");
    mpv_observe_property(handle_, eofObservation, "eof-reached", MPV_FORMAT_FLAG);
    mpv_observe_property(handle_, colourMatrixObservation, "video-dec-params/colormatrix", MPV_FORMAT_STRING);
    mpv_set_wakeup_callback(handle_, &ClipPreviewPlayer::wakeupCallback, this);

    timeObserver_.setInterval(timeReportIntervalMs);
    timeObserver_.setTimerType(Qt::PreciseTimer);
    connect(&timeObserver_, &QTimer::timeout, this, &ClipPreviewPlayer::reportTime);
}

ClipPreviewPlayer::~ClipPreviewPlayer() {
    life_.reset();
    finishPendingLoad(false);
    if (handle_ == nullptr) {
        return;
    }
    // After this returns mpv calls into this object no more; events already posted die with it.
    mpv_set_wakeup_callback(handle_, nullptr, nullptr);
    if (renderContext_ != nullptr) {
        mpv_render_context_free(renderContext_);
        renderContext_ = nullptr;
    }
    mpv_terminate_destroy(handle_);
}

void ClipPreviewPlayer::wakeupCallback(void* context) {
    // Any mpv thread: only queue a drain on the main thread, once until it has run.
    auto* self = static_cast<ClipPreviewPlayer*>(context);
    if (!self->wakeupQueued_.exchange(true)) {
        QMetaObject::invokeMethod(self, &ClipPreviewPlayer::handleWakeup, Qt::QueuedConnection);
    }
}

void ClipPreviewPlayer::renderUpdateCallback(void* context) {
    auto* self = static_cast<ClipPreviewPlayer*>(context);
    if (!self->renderUpdateQueued_.exchange(true)) {
        QMetaObject::invokeMethod(self, &ClipPreviewPlayer::handleRenderUpdate, Qt::QueuedConnection);
    }
}

void ClipPreviewPlayer::handleWakeup() {
    wakeupQueued_ = false;
    while (handle_ != nullptr) {
        const mpv_event* event = mpv_wait_event(handle_, 0);
        if (event->event_id == MPV_EVENT_NONE) {
            break;
        }
        handleEvent(*event);
    }
}

void ClipPreviewPlayer::handleRenderUpdate() {
    renderUpdateQueued_ = false;
    if (renderContext_ != nullptr) {
        emit frameReady();
    }
}

void ClipPreviewPlayer::handleEvent(const mpv_event& event) {
    switch (event.event_id) {
    case MPV_EVENT_COMMAND_REPLY: {
        const auto kind = Reply(event.reply_userdata >> tagKindShift);
        const std::uint64_t value = event.reply_userdata & tagValueMask;
        if (kind == Reply::load && value == (loadSerial_ & tagValueMask)) {
            const auto* reply = static_cast<const mpv_event_command*>(event.data);
            pendingEntry_ = event.error < 0 || reply == nullptr ? -1 : entryIdOf(reply->result);
            if (pendingEntry_ < 0) {
                finishPendingLoad(false);
            }
        } else if (kind == Reply::seek &&
                   std::int64_t(value) == (seekGeneration_ & std::int64_t(tagValueMask))) {
            if (event.error < 0) {
                // A seek that failed has still ended: reports resume from wherever the player is.
                ignoreTimeUpdates_ = false;
            } else {
                seekRepliedGeneration_ = seekGeneration_;
            }
        }
        break;
    }
    case MPV_EVENT_START_FILE:
        activeEntry_ = static_cast<const mpv_event_start_file*>(event.data)->playlist_entry_id;
        break;
    case MPV_EVENT_FILE_LOADED: {
        if (pendingLoad_ == nullptr || pendingEntry_ < 0 || activeEntry_ != pendingEntry_) {
            break;
        }
        // No video track makes the property unreadable; a still image or cover art reads true.
        int image = 1;
        const bool hasVideo =
            mpv_get_property(handle_, "current-tracks/video/image", MPV_FORMAT_FLAG, &image) >= 0;
        finishPendingLoad(hasVideo && image == 0);
        break;
    }
    case MPV_EVENT_END_FILE: {
        const auto* end = static_cast<const mpv_event_end_file*>(event.data);
        if (end->playlist_entry_id == activeEntry_) {
            activeEntry_ = -1;
        }
        if (end->playlist_entry_id == pendingEntry_) {
            finishPendingLoad(false);
        }
        if (loaded_ && end->playlist_entry_id == loadedEntry_) {
            // The item went away under us (a read error mid-play): the player is empty now.
            if (end->reason == MPV_END_FILE_REASON_ERROR) {
                qCWarning(lcMpv) << "playback stopped:" << mpv_error_string(end->error);
            }
            loaded_ = false;
            playing_ = false;
            timeObserver_.stop();
        }
        break;
    }
    case MPV_EVENT_PLAYBACK_RESTART:
        // The restart that follows the reply of the latest seek is that seek landing; restarts of older
        // seeks arrive before it and leave the reports suppressed.
        if (seekRepliedGeneration_ != seekGeneration_ || !ignoreTimeUpdates_) {
            break;
        }
        if (loaded_ && seekRetries_ < maximumSeekRetries && seekLandedLate()) {
            const QByteArray offset = QByteArray::number(retryOffsetsSeconds[seekRetries_], 'f', 1);
            ++seekRetries_;
            // Kept for the rest of this file: it will need it again.
            mpv_set_property_string(handle_, "file-local-options/hr-seek-demuxer-offset", offset.constData());
            sendSeek();
            break;
        }
        ignoreTimeUpdates_ = false;
        break;
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto* property = static_cast<const mpv_event_property*>(event.data);
        if (event.reply_userdata == colourMatrixObservation) {
            // A clip that does not say how its YUV is to be read: ffmpeg (stills, export) reads it as
            // BT.601, where mpv would guess BT.709 for HD. The preview reads it as the export does.
            if (property->format == MPV_FORMAT_STRING &&
                std::string_view(*static_cast<char* const*>(property->data)) == "auto") {
                mpv_set_property_string(handle_, "file-local-options/vf", "format=colormatrix=bt.601");
            }
            break;
        }
        if (event.reply_userdata != eofObservation || property->format != MPV_FORMAT_FLAG ||
            *static_cast<const int*>(property->data) == 0) {
            break;
        }
        if (!loaded_ || activeEntry_ != loadedEntry_) {
            break;
        }
        // keep-open paused the player at the end.
        int paused = 1;
        mpv_get_property(handle_, "pause", MPV_FORMAT_FLAG, &paused);
        if (paused != 0) {
            playing_ = false;
            timeObserver_.stop();
        }
        // Reported from a fresh event so the signal is never emitted inside the drain, and only if the item
        // that ended is still the current one then.
        QMetaObject::invokeMethod(
            this,
            [this, item = loadID_] {
                if (loaded_ && loadID_ == item) {
                    emit ended();
                }
            },
            Qt::QueuedConnection);
        break;
    }
    case MPV_EVENT_LOG_MESSAGE: {
        const auto* message = static_cast<const mpv_event_log_message*>(event.data);
        qCWarning(lcMpv).noquote() << message->prefix << QString::fromUtf8(message->text).trimmed();
        break;
    }
    default:
        break;
    }
}

void ClipPreviewPlayer::command(std::uint64_t tag, const QList<QByteArray>& arguments) {
    std::vector<const char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const QByteArray& argument : arguments) {
        argv.push_back(argument.constData());
    }
    argv.push_back(nullptr);
    if (const int status = mpv_command_async(handle_, tag, argv.data()); status < 0) {
        qCWarning(lcMpv) << arguments.value(0) << "failed:" << mpv_error_string(status);
    }
}

void ClipPreviewPlayer::finishPendingLoad(bool ok) {
    if (pendingLoad_ != nullptr) {
        pendingLoad_->finish(ok);
    }
}

void ClipPreviewPlayer::dropItem() {
    pause();
    finishPendingLoad(false);
    ++loadSerial_;
    pendingLoad_ = nullptr;
    pendingEntry_ = -1;
    loaded_ = false;
    loadedEntry_ = -1;
    // A seek still in flight belongs to the item being dropped.
    ++seekGeneration_;
    if (handle_ != nullptr) {
        command(makeTag(Reply::none, 0), {QByteArrayLiteral("stop")});
    }
}

QCoro::Task<bool> ClipPreviewPlayer::load(QUrl url) {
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
    if (seeksByTimestampSearch(localPath)) {
        loadfile << QByteArrayLiteral("cache=yes");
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
    co_return true;
}

void ClipPreviewPlayer::unload() {
    ignoreTimeUpdates_ = true;
    dropItem();
    loadID_ = QUuid::createUuid();
    ignoreTimeUpdates_ = false;
}

void ClipPreviewPlayer::seek(double seconds, bool precise) {
    if (!loaded_ || handle_ == nullptr) {
        return;
    }
    const double target = std::isnan(seconds) ? 0.0 : std::max(0.0, seconds);
    if (!std::isfinite(target)) {
        return;
    }
    // mpv's keyframe seeks may land a whole GOP away, beyond the 0.05 s a loose seek allows; its exact
    // seek is quick on preview-sized clips, so both kinds use it.
    Q_UNUSED(precise);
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
    return seekTarget_ < duration - frameSpan && position > seekTarget_ + 1.5 * frameSpan;
}

void ClipPreviewPlayer::play() {
    if (!loaded_ || handle_ == nullptr) {
        return;
    }
    int paused = 0;
    mpv_set_property(handle_, "pause", MPV_FORMAT_FLAG, &paused);
    playing_ = true;
    timeObserver_.start();
}

void ClipPreviewPlayer::pause() {
    playing_ = false;
    timeObserver_.stop();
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

QSize ClipPreviewPlayer::displaySize() const {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t rotate = 0;
    if (!loaded_ || handle_ == nullptr ||
        mpv_get_property(handle_, "video-out-params/dw", MPV_FORMAT_INT64, &width) < 0 ||
        mpv_get_property(handle_, "video-out-params/dh", MPV_FORMAT_INT64, &height) < 0 || width <= 0 ||
        height <= 0) {
        return {};
    }
    mpv_get_property(handle_, "video-out-params/rotate", MPV_FORMAT_INT64, &rotate);
    if (rotate % 180 != 0) {
        std::swap(width, height);
    }
    return QSize(int(width), int(height));
}

std::optional<std::int64_t> ClipPreviewPlayer::counter(const char* name) const {
    std::int64_t value = 0;
    if (handle_ == nullptr || mpv_get_property(handle_, name, MPV_FORMAT_INT64, &value) < 0) {
        return std::nullopt;
    }
    return value;
}

int ClipPreviewPlayer::sourceRotation() const {
    std::int64_t rotate = 0;
    if (!softwareRender_ || !loaded_ || handle_ == nullptr ||
        mpv_get_property(handle_, "current-tracks/video/demux-rotation", MPV_FORMAT_INT64, &rotate) < 0) {
        return 0;
    }
    return int(((rotate % 360) + 360) % 360);
}

void ClipPreviewPlayer::reportTime() {
    if (!playing_ || ignoreTimeUpdates_) {
        return;
    }
    if (const auto seconds = position()) {
        emit timeReported(*seconds);
    }
}

void ClipPreviewPlayer::setGrade(GradeState::Values values) {
    grade_.assign(std::move(values));
    emit gradeChanged();
}

bool ClipPreviewPlayer::attachRenderContext(mpv_render_param* params) {
    if (handle_ == nullptr || renderContext_ != nullptr) {
        return false;
    }
    // mpv's software renderer cannot turn frames (it stops the process on a rotated clip): there the
    // frames come as stored and the view turns them by sourceRotation().
    softwareRender_ = false;
    for (const mpv_render_param* p = params; p->type != MPV_RENDER_PARAM_INVALID; ++p) {
        if (p->type == MPV_RENDER_PARAM_API_TYPE &&
            std::string_view(static_cast<const char*>(p->data)) == MPV_RENDER_API_TYPE_SW) {
            softwareRender_ = true;
        }
    }
    mpv_set_property_string(handle_, "video-rotate", softwareRender_ ? "no" : "0");
    // The same converter as ffmpeg's stills and export (swscale, bicubic), so that the live picture
    // shows the pixels they will have.
    mpv_set_property_string(handle_, "sws-allow-zimg", softwareRender_ ? "no" : "yes");
    mpv_set_property_string(handle_, "sws-scaler", "bicubic");
    mpv_set_property_string(handle_, "sws-fast", softwareRender_ ? "yes" : "no");
    mpv_set_property_string(handle_, "vo", "libmpv");
    if (const int status = mpv_render_context_create(&renderContext_, handle_, params); status < 0) {
        qCWarning(lcMpv) << "render context not created:" << mpv_error_string(status);
        renderContext_ = nullptr;
        mpv_set_property_string(handle_, "vo", "null");
        return false;
    }
    mpv_render_context_set_update_callback(renderContext_, &ClipPreviewPlayer::renderUpdateCallback, this);
    return true;
}

void ClipPreviewPlayer::detachRenderContext() {
    if (renderContext_ == nullptr) {
        return;
    }
    mpv_set_property_string(handle_, "vo", "null");
    mpv_render_context_set_update_callback(renderContext_, nullptr, nullptr);
    mpv_render_context_free(renderContext_);
    renderContext_ = nullptr;
}

#include "ClipPreviewPlayer.moc"
