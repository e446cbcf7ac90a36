#pragma once

#include "Engine/FFmpegError.h"
#include "Engine/MediaInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// Which dropped or given files become clips. A name is only a first guess: a file of a known video type is
// taken at once; any other file is a clip when ffprobe finds a moving picture in it. Whatever is not taken
// is named with the reason, never dropped in silence.
namespace ClipAdmission {

// The local path of a URL: file:///path, and file://localhost/path or file://HOST/path for this host; none
// for another host or scheme.
std::optional<QString> localPath(const QUrl& url);

// Why a file cannot be a clip before it is even probed (it is missing, or a pipe or device whose reading
// would never end); empty when it may be one.
QString problemBeforeProbe(const QString& path);

// Why a probed file of another name is no clip; empty when it is one.
QString refusal(const QString& path, const Result<MediaInfo>& probed);

// One status line for everything skipped: "2 files skipped: notes.txt is not a video; song.m4a has no
// picture".
QString skippedLine(const QStringList& reasons);

} // namespace ClipAdmission
