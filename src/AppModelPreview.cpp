#include "AppModel.h"

// Grade editing and the still preview of the selected clip. The live grade and the players arrive with the
// preview; until then the model has no picture to keep in step.

void AppModel::commitLiveGrade() {}

void AppModel::pushLiveGradeToPreview() {}

void AppModel::resetAdjustments() {}

void AppModel::applyAdjustmentsToAll() {}

void AppModel::loadSelectedPreview() {}

void AppModel::clearPreview()
{
    if (previewTask_) {
        previewTask_->cancel();
        previewTask_.reset();
    }
}

void AppModel::scheduleFrameExtract(bool) {}

bool AppModel::isPreviewPlayable() const
{
    return false;
}
