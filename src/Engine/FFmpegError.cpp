/*
 * Builds the user's text by error kind: a missing tool or unreadable clip fills a translated
 * sentence with the detail, while a failed conversion shows its detail unchanged.
 */
#include "Engine/FFmpegError.h"

#include <QCoreApplication>

QString FFmpegError::message() const {
    switch (kind_) {
    case Kind::missingBinary:
        return QCoreApplication::translate("FFmpegError", "%1 was not found. Install FFmpeg and try again.")
            .arg(detail_);
    case Kind::probeFailed:
        return QCoreApplication::translate("FFmpegError", "Could not read clip: %1").arg(detail_);
    case Kind::conversionFailed:
        return detail_;
    case Kind::cancelled:
        return QCoreApplication::translate("FFmpegError", "Cancelled");
    }
    return detail_;
}
