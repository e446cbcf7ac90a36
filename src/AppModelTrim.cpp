/*
 * Sets the selected clip's in and out points so that they stay inside the file and a minimum gap
 * apart. Each update limits the wanted time to the file, settles a clash with the other point by
 * pushing that point or holding its own, and stores the result in one edit.
 */
#include "AppModel.h"

#include <algorithm>

double AppModel::minimumTrimGap(double duration)
{
    // Half the length for short clips, within the two limits: a 0.06 s clip would give 0.03 and
    // gets 0.04.
    return std::clamp(duration * 0.5, 0.04, ClipItem::minimumTrimWindow);
}

void AppModel::showTrimEditor()
{
    if (!selectedClip()) {
        return;
    }
    pausePlayback(true);
    // A counter rather than a flag, so a repeated request is still a change of value.
    publish(trimWindowToken_, trimWindowToken_ + 1, &AppModel::trimWindowTokenChanged);
}

void AppModel::loadTrimPreview() {}

void AppModel::trimEditorDisappeared()
{
    trimEditorVisible_ = false;
}

void AppModel::pauseTrimPlayback() {}

void AppModel::moveTrimPlayhead(double) {}

void AppModel::applyTrimToMainPreview() {}

void AppModel::updateInPoint(double seconds, bool allowPush)
{
    const auto clip = selectedClip();
    if (!clip || !clip->duration || *clip->duration <= 0) {
        return;
    }
    const double duration = *clip->duration;
    const double gap = minimumTrimGap(duration);
    double newIn = std::min(std::max(seconds, 0.0), duration - gap);
    const double out = clip->effectiveOutPoint();
    std::optional<double> pushedOut;
    // With a gap of 1 and the out point at 5, asking for 4.5 pushes the out point to 5.5, or
    // without allowPush holds the in point at 4.
    if (newIn > out - gap) {
        if (allowPush) {
            pushedOut = std::min(newIn + gap, duration);
        } else {
            newIn = std::max(0.0, out - gap);
        }
    }
    editSelectedClip([&](ClipItem& c) {
        if (pushedOut) {
            c.outPoint = pushedOut;
        }
        c.inPoint = newIn;
    });
    moveTrimPlayhead(newIn);
    applyTrimToMainPreview();
}

void AppModel::updateOutPoint(double seconds, bool allowPush)
{
    const auto clip = selectedClip();
    if (!clip || !clip->duration || *clip->duration <= 0) {
        return;
    }
    const double duration = *clip->duration;
    const double gap = minimumTrimGap(duration);
    double newOut = std::min(duration, std::max(seconds, gap));
    const double in = clip->effectiveInPoint();
    std::optional<double> pulledIn;
    // The mirror case: with the in point at 5, asking for 5.5 pulls it to 4.5, or holds the out
    // point at 6.
    if (newOut < in + gap) {
        if (allowPush) {
            pulledIn = std::max(0.0, newOut - gap);
        } else {
            newOut = std::min(in + gap, duration);
        }
    }
    editSelectedClip([&](ClipItem& c) {
        if (pulledIn) {
            c.inPoint = *pulledIn;
        }
        c.outPoint = newOut; // present even at the full length
    });
    moveTrimPlayhead(newOut);
    applyTrimToMainPreview();
}
