// What the main window's panes ask of the model beyond the other operations: the clips the sliders and
// the preview are on.
#include "App/AppModel.h"

std::optional<ClipItem> AppModel::liveGradeClip() const {
    const int index = liveGradeClipID_ ? indexOfClip(*liveGradeClipID_) : -1;
    if (index < 0) {
        return std::nullopt;
    }
    return clips().at(index);
}

std::optional<ClipItem> AppModel::previewClip() const {
    const int index = previewClipID_ ? indexOfClip(*previewClipID_) : -1;
    if (index < 0) {
        return std::nullopt;
    }
    return clips().at(index);
}
