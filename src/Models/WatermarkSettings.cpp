#include "WatermarkSettings.h"

#include <algorithm>

WatermarkSettings WatermarkSettings::clamped(double imageAspect, double videoAspect) const {
    constexpr double maxHeight = 0.96;
    WatermarkSettings result = *this;
    result.opacity = std::clamp(opacity, 0.05, 1.0);
    result.widthFraction = std::clamp(widthFraction, 0.05, 0.8);

    const bool aspectsKnown = imageAspect > 0.001 && videoAspect > 0.001;
    const auto heightOf = [&](double width) {
        return aspectsKnown ? videoAspect * width / imageAspect : width;
    };
    double height = heightOf(result.widthFraction);
    if (height > maxHeight) {
        result.widthFraction *= maxHeight / std::max(height, 0.001);
        height = heightOf(result.widthFraction);
    }

    result.x = std::min(std::max(1 - result.widthFraction, 0.0), std::max(x, 0.0));
    result.y = std::min(std::max(1 - height, 0.0), std::max(y, 0.0));
    return result;
}
