/*
 * Builds the preview, the trim session and the export check, and wires them to the model through
 * hooks, so that they call back into it for the selection, edits and messages. The hooks look
 * members up when they are called, so one part's hooks may name another that is built later. What
 * a function dereferences or connects at once must exist before it runs: makeTrimSession and
 * makeExportCheck both need preview_.
 */
#include "App/AppModel.h"

#include "App/ClipList.h"
#include "App/ExportCheck.h"
#include "App/ExportController.h"
#include "App/LookController.h"
#include "App/PreviewClock.h"
#include "App/PreviewController.h"
#include "App/TrimSession.h"
#include "Export/ClipEditing.h"

// The model's parts that show the selected clip (the main preview, the In & Out window's session and the
// export check), with what each needs of the model: the selection, the clip edits and the messages.

PreviewController* AppModel::makePreview(const ClipPreviewPlayer::MpvOptions& playerOptions) {
    PreviewController::Hooks hooks;
    hooks.selectedClipID = [this] { return selectedClipID_; };
    hooks.select = [this](QUuid id) {
        setSelectedClipID(id);
        // Comes after the selection is set, because the session reads the selected clip through
        // its own hook.
        trim_->followSelection();
    };
    hooks.isConverting = [this] { return exporter_->isConverting(); };
    hooks.editClip = [this](const QUuid& id, const std::function<void(ClipItem&)>& edit) {
        return editClip(id, edit);
    };
    hooks.pauseOtherPlayer = [this] { trim_->pausePlayback(); };
    hooks.showStatus = [this](const QString& text, std::optional<QUuid> about) {
        setStatusMessage(text, about);
    };
    hooks.showError = [this](const QString& text) { setErrorMessage(text); };
    // These four objects are dereferenced here, so they must be in place first; trim_ and
    // exporter_ are needed only once a hook runs.
    return new PreviewController({*clipList_, *look_, *grader_, *ffmpeg_, workspace_}, std::move(hooks), this,
                                 playerOptions);
}

TrimSession* AppModel::makeTrimSession(const ClipPreviewPlayer::MpvOptions& playerOptions) {
    TrimSession::Hooks hooks;
    hooks.selectedClip = [this] { return selectedClip(); };
    // Any problem the preview reports makes the clip count as unreadable for the session.
    hooks.selectedClipReadable = [this] { return !preview_->problem(); };
    hooks.isConverting = [this] { return exporter_->isConverting(); };
    // The clip is looked up by id at each call, so its latest edits count; an id no longer in the
    // list gives no filters.
    hooks.playerFilters = [this](QUuid id) {
        const auto clip = clipList_->find(id);
        return clip ? ClipEditing::playerFilters(*clip) : QStringList();
    };
    hooks.stopMainPlayback = [this] { preview_->pausePlayback(true); };
    hooks.holdMainPlayer = [this] { preview_->pausePlayback(false); };
    // Both points go into one edit, and an absent out point replaces an earlier one.
    hooks.setSelectedPoints = [this](double in, std::optional<double> out) {
        return editSelectedClip([&](ClipItem& c) {
            c.inPoint = in;
            c.outPoint = out;
        });
    };
    auto* session = new TrimSession(std::move(hooks), this, playerOptions);
    // Moving the in or out point can leave the playhead outside the window, so the preview gets to
    // correct it after each change.
    connect(session, &TrimSession::pointsChanged, preview_, &PreviewController::keepPlayheadInsidePoints);
    return session;
}

ExportCheck* AppModel::makeExportCheck() {
    ExportCheck::Hooks hooks;
    hooks.selectedClip = [this] { return selectedClip(); };
    hooks.settings = [this] { return exporter_->settings(); };
    hooks.showStatus = [this](const QString& text) { setStatusMessage(text); };
    auto* check = new ExportCheck(*ffmpeg_, *look_, *preview_, workspace_, std::move(hooks), this);
    // Whatever moves the frame or changes what the export or the preview makes of it ends the proof; a
    // difference measured against the other maths would mislead.
    connect(this, &AppModel::selectedClipIDChanged, check, &ExportCheck::drop);
    connect(exporter_, &ExportController::settingsChanged, check, &ExportCheck::drop);
    connect(look_, &LookController::watermarkChanged, check, &ExportCheck::drop);
    connect(look_, &LookController::lutURLChanged, check, &ExportCheck::drop);
    connect(preview_, &PreviewController::shownGradeChanged, check, &ExportCheck::drop);
    connect(preview_, &PreviewController::showsExportColoursChanged, check, &ExportCheck::drop);
    // Playback and scrubbing move the clock too, so a proof lasts only while the playhead rests.
    connect(&preview_->clock(), &PreviewClock::secondsChanged, check, &ExportCheck::drop);
    return check;
}
