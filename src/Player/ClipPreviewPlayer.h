#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSize>
#include <QUrl>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

struct mpv_handle;
struct mpv_event;
struct mpv_render_context;
struct mpv_render_param;

class PlayerLoadWaiter;

// One preview surface's player: a libmpv handle that loads a clip, tells whether it plays live, reports
// the playback time and the end of the clip, and seeks. Lives on the main thread, and every callback
// arrives there as a signal. Without a render context attached it decodes with no video output (tests, the
// command line) and still reports time and end.
class ClipPreviewPlayer : public QObject {
    Q_OBJECT

public:
    // Further mpv options set before the handle starts, e.g. {"untimed", "yes"} in tests.
    using MpvOptions = QList<QPair<QByteArray, QByteArray>>;

    static constexpr int defaultLoadTimeoutMs = 10000;

    explicit ClipPreviewPlayer(bool usesGPUPreview, QObject* parent = nullptr,
                               const MpvOptions& options = {});
    ~ClipPreviewPlayer() override;

    // False when libmpv could not be started; such a player loads nothing.
    bool isValid() const { return handle_ != nullptr; }
    bool usesGPUPreview() const { return usesGPUPreview_; }
    // False where no sound output exists (or none was wanted): clips then play silently.
    bool hasAudioOutput() const { return hasAudioOutput_; }

    // Changes on every successful load and on every unload, never on a failed load.
    QUuid loadID() const { return loadID_; }
    bool hasItem() const { return loaded_; }
    // True once mpv has shown a frame of the current item: until then its video output may still hold the
    // previous item's last frame, which a view must not draw.
    bool itemFrameShown() const { return loaded_ && restartedEntry_ >= 0 && restartedEntry_ == loadedEntry_; }

    // Loads a local file, paused at its start. True when it has a video track that is not a still image;
    // false on an error, an audio-only file, an image, a non-local URL, no answer in time, or
    // when a later load() or unload() overtook this one. Whatever was loaded before is dropped first.
    // sourceFilters: ffmpeg filters the frames pass before they are drawn (the export's deinterlacing and
    // tone mapping), none for an ordinary clip.
    QCoro::Task<bool> load(QUrl url, QStringList sourceFilters = {});
    // How long a load waits for mpv's answer (tests shorten it).
    void setLoadTimeout(int milliseconds) { loadTimeoutMs_ = milliseconds; }
    // Stops playback and drops the current item.
    void unload();

    // Seeks the current item to the exact frame: the first frame at or after the time, as ffmpeg's
    // trimming picks it (mpv's keyframe seeks may land a whole GOP away; the exact one is quick on clips of
    // preview size, so scrubbing uses it too). Negative and NaN times go to 0, +infinity is ignored, and so
    // is a seek with no item. Time reports stay off until the latest seek has landed.
    void seek(double seconds);
    // True while a load, an unload or a seek is under way: no time report is made then.
    bool timeUpdatesSuppressed() const { return ignoreTimeUpdates_; }

    void play();
    void pause();
    bool isPlaying() const { return playing_; }
    // mpv's current position in seconds, or nothing with no item.
    std::optional<double> position() const;

    // --- View hook ----------------------------------------------------------------------------------
    // The player draws nothing by itself. The view that shows it (the graded GPU view for the main
    // player, created with usesGPUPreview true; the trim editor's plain view for the other) creates the
    // render context through the player, with the parameters of mpv_render_context_create:
    // MPV_RENDER_PARAM_API_TYPE = MPV_RENDER_API_TYPE_OPENGL (plus MPV_RENDER_PARAM_OPENGL_INIT_PARAMS),
    // or MPV_RENDER_API_TYPE_SW, ending with MPV_RENDER_PARAM_INVALID. From then on mpv hands its frames,
    // upright and in RGB, to that context instead of discarding them; the view draws the current one
    // with mpv_render_context_render into its own framebuffer or memory buffer, choosing the size (the
    // graded view at most 1280 pixels on the longest side). Attach before the first load(): mpv ends
    // files at once on its libmpv output while no context is set. One context at a time.
    bool attachRenderContext(mpv_render_param* params);
    // Frees the context and goes back to no video output. An OpenGL context must be detached with the
    // view's GL context current, before that goes away; one still attached when the player is destroyed
    // is freed then, which is only safe for the software API.
    void detachRenderContext();
    mpv_render_context* renderContext() const { return renderContext_; }
    // The size the current frame is shown at, upright (a rotated clip's sides swapped) and with its
    // pixel aspect applied; empty before the first frame is decoded or with no item.
    QSize displaySize() const;
    // Clockwise degrees (0, 90, 180, 270) by which the view must still turn the frames mpv renders: with
    // the software render API mpv hands them over as stored; 0 otherwise.
    int sourceRotation() const;
    // One of mpv's integer counters ("frame-drop-count", "decoder-frame-drop-count", …); nothing when
    // mpv has none of that name now.
    std::optional<std::int64_t> counter(const char* name) const;

signals:
    // While playing, as mpv's position moves (about once a frame), with the position in seconds.
    void timeReported(double seconds);
    // Once each time the current item plays to its end.
    void ended();
    // Whenever mpv has a new frame (or needs the current one drawn again) for the attached context.
    void frameReady();
    // Another item was loaded, or the item was dropped: loadID() changed.
    void itemChanged();

private:
    // mpv's filter that reads chroma as centred, as ffmpeg 5.1 reads every clip whatever its tag says; the
    // player's filter list and each file's own end with it (a file's list replaces the player's).
    static constexpr char centredChroma[] = "format=chroma-location=mpeg1/jpeg";

    void handleWakeup();
    void handleEvent(const mpv_event& event);
    void handleRenderUpdate();
    void handlePlaybackRestart();
    void dropItem();
    void finishPendingLoad(bool ok);
    void command(std::uint64_t tag, const QList<QByteArray>& arguments);
    void sendSeek();
    bool seekLandedLate() const;

    static void wakeupCallback(void* context);
    static void renderUpdateCallback(void* context);

    // Owned by this player, which destroys mpv's core with it; mpv's own threads call back into the player
    // only through the two callbacks.
    mpv_handle* handle_ = nullptr;
    // Owned by the attached view: made and freed with the view's GL context current.
    mpv_render_context* renderContext_ = nullptr;
    bool softwareRender_ = false;
    const bool usesGPUPreview_;
    bool hasAudioOutput_ = true;
    QUuid loadID_ = QUuid::createUuid();
    int loadTimeoutMs_ = defaultLoadTimeoutMs;

    bool loaded_ = false;
    bool playing_ = false;
    bool ignoreTimeUpdates_ = false;
    // The latest position mpv told in the event drain under way, reported when it ends.
    std::optional<double> reportedTime_;
    std::int64_t seekGeneration_ = 0;
    std::int64_t seekRepliedGeneration_ = 0;
    double seekTarget_ = 0;
    int seekRetries_ = 0;

    // Which load is current, the playlist entry mpv made for it, and the entry it is playing now: events
    // of an older entry never reach the callbacks.
    std::uint64_t loadSerial_ = 0;
    std::int64_t pendingEntry_ = -1;
    std::int64_t activeEntry_ = -1;
    std::int64_t loadedEntry_ = -1;
    // The entry whose playback last (re)started, which mpv does once that entry's frame is out.
    std::int64_t restartedEntry_ = -1;
    QPointer<PlayerLoadWaiter> pendingLoad_;

    // Set by mpv's threads in the callbacks, cleared on the main thread when the queued drain runs.
    std::atomic<bool> wakeupQueued_{false};
    std::atomic<bool> renderUpdateQueued_{false};
    // Expires with the player, so a load still waiting knows not to touch it.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
