#pragma once

#include <QUrl>

#include <optional>

// The user's watermark choice. Position and width are fractions of the video frame, from its top-left corner.
struct WatermarkSettings {
    std::optional<QUrl> url;
    double x = 0.78;
    double y = 0.82;
    double widthFraction = 0.18;
    double opacity = 1.0;

    bool isEnabled() const { return url.has_value(); }

    // A copy that is safe to draw and export: at most 80 % of the frame's width and 96 % of its height,
    // wholly inside the frame, and never fully transparent. Aspects are width / height.
    WatermarkSettings clamped(double imageAspect, double videoAspect) const;

    // The watermark's height as a fraction of the frame for a width fraction; with an unknown aspect (not
    // above 0.001) the height is taken as the width.
    static double heightFraction(double widthFraction, double imageAspect, double videoAspect);

    bool operator==(const WatermarkSettings&) const = default;
};
