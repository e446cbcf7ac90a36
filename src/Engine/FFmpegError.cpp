#include "Engine/FFmpegError.h"

QString FFmpegError::message() const {
    switch (kind_) {
    case Kind::missingBinary:
        return detail_ + QStringLiteral(" was not found. Install FFmpeg and try again.");
    case Kind::probeFailed:
        return QStringLiteral("Could not read clip: ") + detail_;
    case Kind::conversionFailed:
        return detail_;
    case Kind::cancelled:
        return QStringLiteral("Cancelled");
    }
    return detail_;
}
