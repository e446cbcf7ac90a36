#pragma once

#include "Engine/CancelToken.h"
#include "Engine/EncoderCatalog.h"
#include "Engine/FFmpegError.h"
#include "Engine/FFmpegOutput.h"
#include "Engine/ToolRunner.h"
#include "Models/EncodeSettings.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

// Joining converted parts: by stream copy when their streams match, else (or when the copy fails) by
// encoding them again.
namespace concat {

// The list's text: parts in listFolder by their names (so that no folder path, whatever characters
// it holds, is ever written into the list or read back as a URL), others by their absolute paths.
QString concatListText(const QStringList& inputs, const QString& listFolder = {});
// A name for a list of parts that no other join uses.
QString uniqueConcatListName();
// listPath is passed as it is: relative to where ffmpeg runs.
QStringList concatArguments(const QString& listPath, const QString& output, bool copyStreams,
                            const EncodeSettings& settings, int width, int height,
                            const EncoderChoice& encoder, const QString& creationTime = {},
                            int audioTracks = 1);

// Every part must be readable. The file appears only when whole, named as a conversion's output is; the
// result is the name it got. The list of parts is a working file of its own beside the first part, and
// ffmpeg runs there. Ends as cancelled once the runner is gone.
QCoro::Task<Result<QString>> concatenate(ToolRunner& runner, EncoderCatalog& encoders, QStringList inputs,
                                         QString output, double duration, EncodeSettings settings, int width,
                                         int height, ToolRunner::ProgressHandler onProgress,
                                         CancelTokenPtr cancel = {},
                                         ffmpegoutput::NameIfTaken nameIfTaken = {},
                                         QString creationTime = {}, int audioTracks = 1);

} // namespace concat
