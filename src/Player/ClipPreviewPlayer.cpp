#include "Player/ClipPreviewPlayer.h"

#include "Player/PlayerLoadWaiter.h"
#include "Player/PlayerMpv.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>

#include <mpv/client.h>
#include <mpv/render.h>

#include <clocale>
#include <string_view>
#include <utility>
#include <vector>

// The player's handle, its events and its commands; playback and seeking, and the view hook, are in files
// of their own.

Q_LOGGING_CATEGORY(lcMpv, "loomcut.mpv", QtWarningMsg)

using namespace playermpv;

namespace {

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
    // mpv tells each move of the position (a frame shown, sound played); nothing moves while paused.
    mpv_observe_property(handle_, timeObservation, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_set_wakeup_callback(handle_, &ClipPreviewPlayer::wakeupCallback, this);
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

void ClipPreviewPlayer::handleWakeup() {
    wakeupQueued_ = false;
    while (handle_ != nullptr) {
        const mpv_event* event = mpv_wait_event(handle_, 0);
        if (event->event_id == MPV_EVENT_NONE) {
            break;
        }
        handleEvent(*event);
    }
    // One report per drain, the latest position, once the drain is over (a listener may seek or load).
    if (reportedTime_ && playing_ && !ignoreTimeUpdates_) {
        emit timeReported(*std::exchange(reportedTime_, std::nullopt));
    }
    reportedTime_.reset();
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
        }
        break;
    }
    case MPV_EVENT_PLAYBACK_RESTART:
        if (restartedEntry_ != activeEntry_) {
            restartedEntry_ = activeEntry_;
            // The first frame of this entry is out: a view waiting for it may draw now.
            renderUpdateCallback(this);
        }
        handlePlaybackRestart();
        break;
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto* property = static_cast<const mpv_event_property*>(event.data);
        if (event.reply_userdata == timeObservation) {
            // Only a position of the current item, moving while it plays, with no seek under way.
            const bool current = loaded_ && activeEntry_ == loadedEntry_ && playing_ && !ignoreTimeUpdates_;
            reportedTime_.reset();
            if (current && property->format == MPV_FORMAT_DOUBLE) {
                reportedTime_ = *static_cast<const double*>(property->data);
            }
            break;
        }
        if (event.reply_userdata == colourMatrixObservation) {
            // A clip that does not say how its YUV is to be read is read as mpv guesses it from the size,
            // which the stills and the export now follow too.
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
