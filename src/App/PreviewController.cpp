#include "App/PreviewController.h"

#include "App/LiveGrade.h"
#include "App/PreviewClock.h"

PreviewController::PreviewController(QObject* parent, const ClipPreviewPlayer::MpvOptions& playerOptions)
    : QObject(parent)
    , player_(new ClipPreviewPlayer(true, this, playerOptions))
    , clock_(new PreviewClock(this))
    , liveGrade_(new LiveGrade(this)) {}

void PreviewController::showGrade(PreviewGrade grade) {
    shownGrade_ = std::move(grade);
    emit shownGradeChanged();
}
