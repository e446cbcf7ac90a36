/*
 * Fits a watermark into the frame, settling its size first because the room left for its position
 * depends on it.
 */
#include "WatermarkSettings.h"

#include <algorithm>

double WatermarkSettings::heightFraction(double widthFraction, double imageAspect, double videoAspect) {
    if (imageAspect > 0.001 && videoAspect > 0.001) {
        return videoAspect * widthFraction / imageAspect;
    }
    return widthFraction;
}

WatermarkSettings WatermarkSettings::clamped(double imageAspect, double videoAspect) const {
    constexpr double maxHeight = 0.96;
    WatermarkSettings result = *this;
    result.opacity = std::clamp(opacity, 0.05, 1.0);
    result.widthFraction = std::clamp(widthFraction, 0.05, 0.8);

    double height = heightFraction(result.widthFraction, imageAspect, videoAspect);
    if (height > maxHeight) {
        // Height is proportional to width, so scaling the width keeps the image's shape: a square
        // image 0.8 wide on 16:9 is 1.42 high and shrinks to 0.54 wide.
        result.widthFraction *= maxHeight / std::max(height, 0.001);
        height = heightFraction(result.widthFraction, imageAspect, videoAspect);
    }

    result.x = std::min(std::max(1 - result.widthFraction, 0.0), std::max(x, 0.0));
    result.y = std::min(std::max(1 - height, 0.0), std::max(y, 0.0));
    return result;
}
