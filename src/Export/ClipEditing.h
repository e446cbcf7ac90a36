#pragma once

#include "Engine/FFmpegError.h"
#include "Engine/MediaInfo.h"
#include "Models/ClipItem.h"

// The rules that change a clip record, shared by the window's model and the command line.
namespace ClipEditing {

// A probe's answer into the clip: its facts on success (with the trim points pulled inside the probed
// length), the error's text on failure.
void applyProbe(ClipItem& clip, const Result<MediaInfo>& result);

// The smallest gap the trim points keep for a clip of this length.
double minimumTrimGap(double duration);

// Moves a trim point, keeping the gap; allowPush moves the other point instead of holding this one. Clips
// of unknown length are left as they are. Returns false then.
bool setInPoint(ClipItem& clip, double seconds, bool allowPush);
bool setOutPoint(ClipItem& clip, double seconds, bool allowPush);

// A converted clip whose grade or trim differs from `before` loses its check: its file no longer shows
// what the clip now asks for.
void clearCheckIfChanged(const ClipItem& before, ClipItem& clip);

// The filters that bring the clip's frames to progressive SDR as the export reads them, for its stills;
// for the player, without the matrix tag of an untagged clip, which mpv guesses by the same rule.
QStringList sourceFilters(const ClipItem& clip);
QStringList playerFilters(const ClipItem& clip);

} // namespace ClipEditing
