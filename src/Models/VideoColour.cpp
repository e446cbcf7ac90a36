#include "Models/VideoColour.h"

#include <QRegularExpression>

QString VideoColour::sizedColorSpace(int width, int height) {
    return width >= 1280 || height > 576 ? QStringLiteral("bt709") : QStringLiteral("smpte170m");
}

int VideoColour::pixelFormatDepth(const QString& pixelFormat) {
    // Planar formats name their depth before the byte order (yuv420p10le, gbrp12be); the semi-planar ones
    // after a "p0" (p010le, p016le).
    static const QRegularExpression named(QStringLiteral("(?:p|p0|f|y)(\\d{1,2})(?:le|be)?$"));
    const QRegularExpressionMatch match = named.match(pixelFormat);
    if (match.hasMatch()) {
        const int bits = match.captured(1).toInt();
        if (bits > 8 && bits <= 32) {
            return bits;
        }
    }
    return 8;
}
