#pragma once

#include "Models/ClipItem.h"

#include <QList>

// How many clips an export converts at once. One graded encode keeps about two cores busy whatever the
// machine has (the filter chain runs mostly on one thread), so the rest of the cores are used by converting
// more clips side by side; bigger frames thread better inside the encoder and get fewer neighbours.
namespace ExportJobs {

// The cores this process may run on (its affinity mask: taskset, a container's cpuset), at least 1: the
// count the grade spreads its threads over.
int availableCores();

// The cores one encode of that frame size keeps busy, as measured on this kind of chain.
double coresPerClip(int width, int height);

// The automatic choice for these clips on that many cores: at least 1, never more than the clips.
int automaticJobs(const QList<ClipItem>& clips, int cores);

// The number a run uses: the one asked for (1 or more), or the automatic choice for 0.
int jobsFor(int requested, const QList<ClipItem>& clips, int cores);

// The most clips converted at once, whatever is asked: each holds a decoder, a filter chain and an
// encoder in memory.
constexpr int maximumJobs = 16;

} // namespace ExportJobs
