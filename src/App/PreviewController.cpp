#include "App/PreviewController.h"

#include "App/ClipList.h"
#include "App/ExportColours.h"
#include "App/LiveGrade.h"
#include "App/LookController.h"
#include "App/PreviewClock.h"
#include "Export/ClipEditing.h"
#include "Grading/PreviewGrader.h"

#include <QPointer>

// What the preview shows and with which grade: the loading of the selected clip into the player, the
// clips the clock and the sliders belong to, and the grade they are drawn with.

PreviewController::PreviewController(Parts parts, Hooks hooks, QObject* parent,
                                     const ClipPreviewPlayer::MpvOptions& playerOptions)
    : QObject(parent)
    , parts_(std::move(parts))
    , hooks_(std::move(hooks))
    , player_(new ClipPreviewPlayer(true, this, playerOptions))
    , clock_(new PreviewClock(this))
    , liveGrade_(new LiveGrade(this)) {
    connect(player_, &ClipPreviewPlayer::timeReported, this, &PreviewController::handlePlayerTime);
    connect(player_, &ClipPreviewPlayer::ended, this, &PreviewController::finishClipForPlayAll);
    connect(&parts_.look, &LookController::tableChanged, this, &PreviewController::followLUTTable);
}

PreviewController::~PreviewController() {
    cancelStillTask();
}

std::optional<ClipItem> PreviewController::clipWithID(const std::optional<QUuid>& id) const {
    return id ? parts_.clips.find(*id) : std::nullopt;
}

std::optional<ClipItem> PreviewController::selectedClip() const {
    return clipWithID(hooks_.selectedClipID());
}

std::optional<ClipItem> PreviewController::shownClip() const {
    return clipWithID(shownClipID_);
}

std::optional<ClipItem> PreviewController::liveGradeClip() const {
    return clipWithID(liveGradeClipID_);
}

double PreviewController::videoAspect() const {
    // The picture's own shape: during a run the selection moves on while the preview keeps its clip.
    if (const auto clip = shownClipID_ ? shownClip() : selectedClip();
        clip && clip->width && clip->height && *clip->width >= 1 && *clip->height >= 1) {
        return double(*clip->width) / double(*clip->height);
    }
    const std::optional<QImage>& still = sourceStill_ ? sourceStill_ : gradedStill_;
    if (still && still->height() > 0) {
        return double(still->width()) / double(still->height());
    }
    return 16.0 / 9.0;
}

void PreviewController::setProblem(std::optional<QString> problem) {
    publish(problem_, std::move(problem), &PreviewController::problemChanged);
}

void PreviewController::setMakingStill(bool value) {
    publish(makingStill_, value, &PreviewController::isMakingStillChanged);
}

void PreviewController::setPlayingAll(bool value) {
    publish(playingAll_, value, &PreviewController::isPlayingAllChanged);
}

void PreviewController::showGrade() {
    shownGrade_ = {liveGrade_->grade(), parts_.grader.lut(), gradeChoice()};
    emit shownGradeChanged();
}

void PreviewController::commitLiveGrade() {
    // The values belong to the clip they were copied from, which the selection may have left already (a
    // reload follows it), and they must not land in another clip.
    if (!liveGradeClipID_) {
        return;
    }
    hooks_.editClip(*liveGradeClipID_, [this](ClipItem& clip) { clip.grade = liveGrade_->grade(); });
}

void PreviewController::showLiveGrade() {
    showGrade();
    if (!clock_->isPlayable()) {
        refreshGradedStill();
    }
}

void PreviewController::resetAdjustments() {
    liveGrade_->setGrade(Grade{});
    commitLiveGrade();
    showLiveGrade();
}

void PreviewController::applyAdjustmentsToAll() {
    commitLiveGrade();
    parts_.clips.editEach([&](ClipItem& clip) {
        const ClipItem before = clip;
        clip.grade = liveGrade_->grade();
        ClipEditing::clearCheckIfChanged(before, clip);
    });
    hooks_.showStatus(tr("Adjustments applied to all clips."), std::nullopt);
}

void PreviewController::followCommittedGrade(const std::optional<ClipItem>& before) {
    const auto now = liveGradeClip();
    if (!now || (before && before->grade == now->grade)) {
        return;
    }
    liveGrade_->setGrade(now->grade);
    showLiveGrade();
}

void PreviewController::followRunClip(const QUuid& id) {
    const auto clip = parts_.clips.find(id);
    if (!clip) {
        return;
    }
    publish(liveGradeClipID_, std::optional<QUuid>(id), &PreviewController::liveGradeClipChanged);
    liveGrade_->setGrade(clip->grade);
}

void PreviewController::setShowsExportColours(bool on) {
    if (on == showsExportColours_) {
        return;
    }
    showsExportColours_ = on;
    showLiveGrade();
    emit showsExportColoursChanged();
}

GradeDefinition::Choice PreviewController::gradeChoice() const {
    const auto maths =
        showsExportColours_ ? GradeDefinition::Maths::exported : GradeDefinition::Maths::preview;
    const auto clip = shownClip();
    return clip ? gradeChoiceFor(*clip, maths) : GradeDefinition::Choice{maths};
}

void PreviewController::liveViewLUTFailed() {
    hooks_.showError(tr("The live preview could not use this LUT, so it shows the clip without the grade. "
                        "The export still applies it."));
}

void PreviewController::showSelection() {
    // The live grade is about to be replaced from the stored clip: values still on the sliders go there
    // first, whatever made the preview reload.
    commitLiveGrade();
    player_->pause();
    clock_->setIsPlaying(false);
    // A clip opens at its own remembered playhead, so the one being left keeps where it was.
    storeLeftPlayhead();
    cancelStillTask();
    setMakingStill(false);

    const auto clip = selectedClip();
    if (!clip) {
        clear();
        return;
    }
    if (shownClipID_ != clip->id) {
        // Nothing of the clip being left may stay on screen when this one cannot be shown.
        dropStills();
    }
    publish(shownClipID_, std::optional<QUuid>(clip->id), &PreviewController::shownClipChanged);
    clock_->setSeconds(playAllAfterLoad_ ? clip->effectiveInPoint() : clip->playheadInWindow());
    publish(liveGradeClipID_, std::optional<QUuid>(clip->id), &PreviewController::liveGradeClipChanged);
    liveGrade_->setGrade(clip->grade);
    const bool autoplay = playAllAfterLoad_;
    playAllAfterLoad_ = false;
    // Nothing plays while the clip loads.
    clock_->setIsPlayable(false);
    if (clip->isUnusable()) {
        // Nothing of it can be shown: the player lets go of the previous clip, and the reason shows.
        ++loadSerial_;
        player_->unload();
        setProblem(clip->errorMessage);
        if (autoplay && playingAll_) {
            playNextInSequence(); // skipped, as a clip that fails to load is
        }
        return;
    }
    setProblem(std::nullopt);
    if (!enabled_) {
        return;
    }
    finishLoad(clip->id, clip->url, autoplay, ++loadSerial_);
}

void PreviewController::catchUpWithSelection() {
    if (const auto selected = hooks_.selectedClipID(); selected && shownClipID_ != selected) {
        showSelection();
    }
}

void PreviewController::followProbe(const QUuid& id) {
    if (hooks_.selectedClipID() != id || shownClipID_ != id || hooks_.isConverting()) {
        return;
    }
    if (const auto probed = parts_.clips.find(id); probed && probed->isUnusable() != problem_.has_value()) {
        showSelection();
    }
}

QCoro::Task<void> PreviewController::finishLoad(QUuid clipID, QUrl url, bool autoplay, quint64 serial) {
    const QPointer<PreviewController> self(this);
    ClipPreviewPlayer* player = player_;
    const auto probed = parts_.clips.find(clipID);
    // Named, not made in the co_await's operand: GCC frees a temporary of a conditional there twice.
    const QStringList filters = probed ? ClipEditing::playerFilters(*probed) : QStringList();
    const bool loaded = co_await player->load(url, filters);
    // Without a live view (no OpenGL here) a playable clip is shown as stills all the same.
    const bool ok = loaded && liveViewAvailable_;
    // The user moved on (or the same clip was loaded again) while this load ran.
    if (!self || serial != loadSerial_ || hooks_.selectedClipID() != clipID) {
        co_return;
    }
    clock_->setIsPlayable(ok);
    // Not over a run's own status: a load that ends late would hide "Preparing…"; the next load says it.
    if (ok && !player->hasAudioOutput() && !noAudioOutputReported_ && !hooks_.isConverting()) {
        if (const auto clip = selectedClip(); clip && clip->hasAudio) {
            // Said once: the user learns why there is no sound without being told again on every clip.
            noAudioOutputReported_ = true;
            hooks_.showStatus(tr("No audio output was found: clips play without sound."), std::nullopt);
        }
    }
    showLiveGrade();
    player_->seek(clock_->seconds());
    if (autoplay && playingAll_) {
        if (ok) {
            startPlayback();
        } else {
            playNextInSequence();
        }
    } else if (!ok) {
        scheduleFrameExtract(true);
    }
}

void PreviewController::clear() {
    player_->pause();
    clock_->setIsPlaying(false);
    persistPlayhead();
    cancelStillTask();
    ++loadSerial_;
    player_->unload();
    publish(shownClipID_, std::optional<QUuid>(), &PreviewController::shownClipChanged);
    clock_->setIsPlayable(false);
    clock_->setSeconds(0);
    dropStills();
    setMakingStill(false);
    setProblem(std::nullopt);
}
