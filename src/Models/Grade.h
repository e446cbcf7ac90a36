#pragma once

#include <algorithm>
#include <cmath>

// The four grade values of a clip. The defaults are the neutral grade a new clip starts with.
//
// The preview and the export skip a step below different thresholds: the preview's maths run a stage when
// its value is more than 0.0005 from neutral, the export's ffmpeg chain adds a filter when it is more than
// 0.001 away; temperature counts from 0.5 in both.
struct Grade {
    static constexpr double previewThreshold = 0.0005;
    static constexpr double exportThreshold = 0.001;
    static constexpr double temperatureThreshold = 0.5;
    // The temperature at which the white balance reaches its full strength.
    static constexpr double temperatureFullStrength = 250.0;

    double exposure = 0;    // stops (EV)
    double contrast = 1;    // factor, 1 = unchanged
    double saturation = 1;  // factor, 1 = unchanged
    double temperature = 0; // white-balance shift, positive = warmer

    // Close enough to neutral that the preview shows the ungraded picture. The test is strict, so a value
    // exactly at the threshold is not neutral here although the grade maths skip its stage.
    bool isNeutralForPreview() const {
        return std::abs(exposure) < previewThreshold && std::abs(contrast - 1) < previewThreshold &&
               std::abs(saturation - 1) < previewThreshold && std::abs(temperature) < temperatureThreshold;
    }

    // The export's chain holds no grade filter for these values.
    bool isNeutralForExport() const {
        return std::abs(exposure) <= exportThreshold && std::abs(contrast - 1) <= exportThreshold &&
               std::abs(saturation - 1) <= exportThreshold && std::abs(temperature) <= temperatureThreshold;
    }

    // The white-balance shift t in −1 … 1: red gains t, blue loses it.
    double whiteBalanceShift() const { return std::clamp(temperature / temperatureFullStrength, -1.0, 1.0); }

    bool operator==(const Grade&) const = default;
};
