#pragma once

#include "Models/ClipItem.h"

#include <QSet>
#include <QString>

// The files of an export: the free names its outputs get, and the date they keep from their sources.
namespace ExportFiles {

// The first of base.mp4, base<separator>2.mp4, base<separator>3.mp4 … that is neither in the folder nor
// given out already.
QString freeName(const QString& folder, const QString& base, const QString& numberSeparator,
                 const QSet<QString>& claimed);

// base_graded.mp4 after the clip's source, and Loomcut_<UTC time>.mp4 for a join.
QString clipOutputPath(const ClipItem& clip, const QString& folder, const QSet<QString>& claimed);
// The name a clip's output gets when nothing is in its way: base_graded.mp4, without a number.
QString clipFirstOutputPath(const ClipItem& clip, const QString& folder);
QString combinedOutputPath(const QString& folder, const QSet<QString>& claimed);

// Photo and video libraries sort by the file's date: the result sorts where its source did. (The
// container's creation_time tag travels inside the file, through the conversion's metadata map.)
void keepSourceDate(const QString& source, const QString& output);

// Seconds of output the clip makes: its trimmed length, else its whole length, else 0.
double playedLength(const ClipItem& clip);

} // namespace ExportFiles
