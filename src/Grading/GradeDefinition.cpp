/*
 * Turns a grade and an optional cube into one Kernel, for the preview or for matching the export
 * chain. previewKernel folds the stages chosen by previewStages into a single matrix with a bias
 * column, while exportKernel keeps gain, balance, matrix and luma contrast apart and rounds their
 * numbers as the chain writes them. balanceWeight and applyLumaContrast are maths on single
 * lightness and colour values, the latter using the contrast fields that exportKernel fills. A
 * kernel with a cube refers to the CubeLUT's own buffer, so that cube must outlive it unchanged.
 */
#include "Grading/GradeDefinition.h"

#include "Grading/CubeLUT.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A null, empty or wrongly sized cube counts as no cube, which keeps lookups by edge inside the
// buffer.
bool usableCube(const CubeLUT* lut) {
    return lut != nullptr && lut->size >= 2 &&
           lut->entries().size() == std::size_t(lut->size) * lut->size * lut->size * 4;
}

void takeCube(GradeDefinition::Kernel& k, const CubeLUT& lut) {
    k.cube = lut.entries().data();
    k.edge = lut.size;
}

// The chain writes exposure, white balance and contrast with four decimals.
double asWritten(double value) {
    // For example, 1.23456 becomes 1.2346.
    return std::round(value * 1e4) / 1e4;
}

} // namespace

namespace GradeDefinition {

LumaWeights lumaWeightsOf(QStringView matrix) {
    if (matrix == u"bt709") {
        return bt709Luma;
    }
    if (matrix == u"bt2020" || matrix == u"bt2020nc") {
        return bt2020Luma;
    }
    if (matrix == u"smpte240m") {
        return smpte240mLuma;
    }
    if (matrix == u"fcc") {
        return fccLuma;
    }
    // Any other name, an empty one or different letter case included, gets the BT.601 weights.
    return bt601Luma;
}

// A stage within its threshold of neutral keeps the defaults of Stages. An exposure of 1 gives a
// gain of 2.
Stages previewStages(const Grade& grade) {
    Stages s;
    if (std::abs(grade.exposure) > Grade::previewThreshold) {
        s.exposure = true;
        s.exposureGain = float(std::exp2(grade.exposure));
    }
    if (std::abs(grade.temperature) > Grade::temperatureThreshold) {
        const double t = grade.whiteBalanceShift();
        s.whiteBalance = true;
        s.redGain = float(1.0 + t);
        s.blueGain = float(1.0 - t);
    }
    if (std::abs(grade.contrast - 1.0) > Grade::previewThreshold) {
        s.contrast = true;
        s.contrastFactor = float(grade.contrast);
    }
    if (std::abs(grade.saturation - 1.0) > Grade::previewThreshold) {
        s.saturation = true;
        s.saturationFactor = float(grade.saturation);
    }
    return s;
}

// The ceilings need no check: exportKernel changes them only when the gain differs from 1. The
// luma fields likewise matter only with lumaContrast set.
bool Kernel::isIdentity() const {
    static const Kernel neutral;
    const bool sameMatrix = std::equal(&m[0][0], &m[0][0] + 12, &neutral.m[0][0]);
    return !hasCube() && gain[0] == 1 && gain[1] == 1 && gain[2] == 1 && sameMatrix && balance == 0 &&
           !lumaContrast;
}

Kernel previewKernel(const Grade& grade, const CubeLUT* lut) {
    const Stages s = previewStages(grade);
    // Saturation · contrast · white balance, in doubles so that folding adds no visible rounding.
    const double weights[3] = {bt709Luma.r, bt709Luma.g, bt709Luma.b};
    const double wb[3] = {s.redGain, 1.0, s.blueGain};
    const double f = s.contrastFactor;
    // Contrast pivots on 0.5: a factor of 1.2 gives a bias of -0.1, and 0.5 × 1.2 - 0.1 is 0.5
    // again.
    const double bias = (1.0 - f) * 0.5;
    const double sat = s.saturationFactor;
    const bool withCube = usableCube(lut);
    Kernel k;
    for (int row = 0; row < 3; ++row) {
        double rowBias = 0;
        for (int col = 0; col < 3; ++col) {
            const double satEntry = (1.0 - sat) * weights[col] + (row == col ? sat : 0.0);
            // Exposure has to act before the cube lookup, so with a cube it goes into k.gain below
            // instead of the matrix.
            k.m[row][col] = float(satEntry * f * wb[col] * (withCube ? 1.0f : s.exposureGain));
            // Contrast comes before saturation, so its bias passes through the saturation row too.
            rowBias += satEntry * bias;
        }
        k.m[row][3] = float(rowBias);
    }
    if (withCube) {
        std::fill(std::begin(k.gain), std::end(k.gain), s.exposureGain);
        takeCube(k, *lut);
    }
    return k;
}

Kernel exportKernel(const Grade& grade, const CubeLUT* lut, LumaWeights yuvLuma) {
    Kernel k;
    k.maths = Maths::exported;
    if (std::abs(grade.exposure) > Grade::exportThreshold) {
        std::fill(std::begin(k.gain), std::end(k.gain), float(std::exp2(asWritten(grade.exposure))));
    }
    if (usableCube(lut)) {
        takeCube(k, *lut);
    }
    if (std::abs(grade.temperature) > Grade::temperatureThreshold) {
        k.balance = float(asWritten(grade.whiteBalanceShift()) * 0.7);
    }
    // Tested after cube and balance are set, since either one keeps the default ceilings. 1 +
    // 1/219 is one 8-bit code above white on the 16 … 235 scale.
    if (k.gain[0] != 1 && !k.hasCube() && k.balance == 0) {
        k.gainCeiling = std::numeric_limits<float>::infinity();
        k.matrixCeiling = 1.0f + 1.0f / 219.0f;
    }
    if (std::abs(grade.saturation - 1) > Grade::exportThreshold) {
        // The mixer's rows as the chain writes them: the other two columns rounded to six places, the
        // diagonal what makes the row sum to one, so that grey stays grey.
        const double s = std::clamp(grade.saturation, 0.0, 3.0);
        const double weights[3] = {bt601Luma.r, bt601Luma.g, bt601Luma.b};
        for (int row = 0; row < 3; ++row) {
            double others = 0;
            for (int col = 0; col < 3; ++col) {
                if (col != row) {
                    // With s = 1.5 and weights 0.587 and 0.114, the red row gets -0.2935 and
                    // -0.057, and its diagonal becomes 1.3505.
                    const double c = std::round(weights[col] * (1 - s) * 1e6) / 1e6;
                    k.m[row][col] = float(c);
                    others += c;
                }
            }
            k.m[row][row] = float(std::round((1 - others) * 1e6) / 1e6);
        }
    }
    if (std::abs(grade.contrast - 1) > Grade::exportThreshold) {
        // eq's fixed-point path, which it takes for contrast below 7.9 (the slider stops well short).
        const int scale = int(asWritten(grade.contrast) * 4096);
        k.lumaContrast = true;
        k.luma[0] = float(yuvLuma.r);
        k.luma[1] = float(yuvLuma.g);
        k.luma[2] = float(yuvLuma.b);
        k.contrastScale = float(scale);
        // Integer division, like the cast above, drops the fraction: contrast 1.2 gives scale 4915
        // and offset 127 - 153 = -26.
        k.contrastOffset = float(127 - scale / 32);
    }
    return k;
}

// The luma weights of the choice matter only to the exported maths.
Kernel kernel(const Grade& grade, const CubeLUT* lut, const Choice& choice) {
    return choice.maths == Maths::exported ? exportKernel(grade, lut, choice.yuvLuma)
                                           : previewKernel(grade, lut);
}

float balanceWeight(float lightness) {
    constexpr float a = 4.0f;
    constexpr float b = 0.333f;
    const auto ramp = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    // Each ramp is 0.5 at its border (0.333 or 0.667) and is the complement of its neighbour
    // there. The borders lie far enough apart that the three sum to 1, up to rounding, for any
    // finite lightness.
    const float shadows = ramp((b - lightness) * a + 0.5f);
    const float midtones = ramp((lightness - b) * a + 0.5f) * ramp((1.0f - lightness - b) * a + 0.5f);
    const float highlights = ramp((lightness + b - 1.0f) * a + 0.5f);
    return shadows + midtones + highlights;
}

void applyLumaContrast(const Kernel& k, float* rgb) {
    // Limited-range luma: black is 16 and white 235. It is read before the loop below overwrites
    // rgb.
    const float y = 16.0f + 219.0f * (k.luma[0] * rgb[0] + k.luma[1] * rgb[1] + k.luma[2] * rgb[2]);
    const float coded = std::clamp(std::floor(y + 0.5f), 0.0f, 255.0f);
    // The product stays below 2^24, so the float is the exact integer eq shifts.
    const float contrasted =
        std::clamp(std::floor(coded * k.contrastScale / 4096.0f) + k.contrastOffset, 0.0f, 255.0f);
    // Measured from the unrounded y and added equally to all channels, so their differences
    // survive until the clamp. Grey 0.25 at contrast 1.2: y = 70.75, coded 71, contrasted 85 - 26
    // = 59, change about -0.054.
    const float change = (contrasted - y) / 219.0f;
    for (int c = 0; c < 3; ++c) {
        rgb[c] = std::clamp(rgb[c] + change, 0.0f, 1.0f);
    }
}

} // namespace GradeDefinition
