#pragma once

#include <QString>

// The watermark as the export burns it in: a prepared PNG and where it goes.
struct WatermarkOverlay {
    QString imagePath;
    double x = 0;
    double y = 0;
    double widthFraction = 0;
    double opacity = 1;
    double imageAspect = 1; // image width / height

    bool operator==(const WatermarkOverlay&) const = default;
};
