#pragma once

#include "Models/Grade.h"

#include <QStringView>

class CubeLUT;

// What a grade does to a pixel, written once for both of its definitions and folded here into the kernel
// that the CPU grade (GradePipeline) runs and the live view's shader takes as uniforms; neither folds
// anything itself.
//
// The preview's maths, on the stored values (no linearisation), in this order: exposure (a gain), the LUT
// (tetrahedral, on the colour clamped to 0…1), white balance (red × (1 + t), blue × (1 − t)), contrast
// about mid-grey, saturation about BT.709 luma. The last three are affine, so they fold into one 3 × 4
// matrix; without a LUT the gain folds in too. Nothing is clipped until the picture is stored.
//
// The export's maths, as its ffmpeg chain computes them: the exposure filter's gain, clipped where the
// chain goes back to 16-bit RGB or into YUV; the LUT; colorbalance, which adds the shift to red and takes it
// from blue weighted by the pixel's lightness (max + min) over its shadow, midtone and highlight ranges, and
// clips; the saturation as a channel mixer about BT.601 luma (coefficients to six places), clipped; then
// eq's contrast, which works in 8-bit fixed point on the luma of the clip's YUV matrix only, about code
// value 128, clipping the luma to 0…255. Exposure above 0 with contrast below 1 therefore differs from the
// preview: the export clips the gain before the contrast pulls the picture back, the preview does not.
namespace GradeDefinition {

// The luma weights of a YUV matrix (the share of red, green and blue in Y').
struct LumaWeights {
    double r, g, b;
    bool operator==(const LumaWeights&) const = default;
};
inline constexpr LumaWeights bt601Luma{0.299, 0.587, 0.114};
// BT.709's, at four places as the preview has always used them (swscale's 0.2126/0.7152/0.0722 differ by
// at most 0.0002, which no 8-bit picture shows).
inline constexpr LumaWeights bt709Luma{0.2125, 0.7154, 0.0721};
inline constexpr LumaWeights bt2020Luma{0.2627, 0.6780, 0.0593};
inline constexpr LumaWeights smpte240mLuma{0.212, 0.701, 0.087};
inline constexpr LumaWeights fccLuma{0.30, 0.59, 0.11};
// By the matrix's name as ffmpeg's scale filter spells it ("bt709", "bt601", "bt2020", …). An empty or
// unknown name gives BT.601, the matrix swscale uses when it is told none.
LumaWeights lumaWeightsOf(QStringView matrix);

enum class Maths { preview, exported };

// Which definition a picture is graded with, and for the export's, the matrix by which its chain takes
// the clip's picture to YUV for the contrast.
struct Choice {
    Maths maths = Maths::preview;
    LumaWeights yuvLuma = bt709Luma;
    bool operator==(const Choice&) const = default;
};

// The preview's per-stage values; a stage runs only when it changes something (beyond the preview's
// thresholds), and one that does not run holds its identity.
struct Stages {
    bool exposure = false;
    float exposureGain = 1; // 2^EV
    bool whiteBalance = false;
    float redGain = 1;  // 1 + t
    float blueGain = 1; // 1 − t
    bool contrast = false;
    float contrastFactor = 1; // c × f + (1 − f) × 0.5
    bool saturation = false;
    float saturationFactor = 1; // l + s × (c − l), l by bt709Luma

    bool anyColourStage() const { return exposure || whiteBalance || contrast || saturation; }
};
Stages previewStages(const Grade& grade);

// The folded grade, per pixel: gain (then, for the export, a clip), the cube look-up on the clamped colour
// when there is a cube, the export's colour balance, the matrix (the export clips after it), the export's
// contrast on luma. A kernel holds the LUT's table by address: the LUT must outlive it.
struct Kernel {
    Maths maths = Maths::preview;
    float gain[3] = {1, 1, 1};
    const float* cube = nullptr; // RGBA entries, red fastest
    int edge = 0;
    float m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    // The export only. What the gain's result and the matrix's are clipped to: where the chain works in
    // float (exposure with neither a LUT nor white balance after it), nothing holds the gain's result and
    // the conversion to YUV keeps up to one luma step above white; elsewhere 16-bit RGB holds 0…1.
    float gainCeiling = 1;
    float matrixCeiling = 1;
    // colorbalance's shift times its 0.7 scale: added to red, taken from blue, times the
    // sum of the three range weights of the pixel's lightness (balanceWeight()).
    float balance = 0;
    // eq's contrast in its fixed point: Y' = ((Y × contrastScale) >> 12) + contrastOffset, with
    // contrastScale = int(4096 × contrast) and contrastOffset = 127 − contrastScale / 32 (integer division).
    bool lumaContrast = false;
    float luma[3] = {0, 0, 0};
    float contrastScale = 4096;
    float contrastOffset = -1;

    bool hasCube() const { return cube != nullptr; }
    // Whether every pixel comes out as it went in.
    bool isIdentity() const;
};
Kernel previewKernel(const Grade& grade, const CubeLUT* lut);
Kernel exportKernel(const Grade& grade, const CubeLUT* lut, LumaWeights yuvLuma);
Kernel kernel(const Grade& grade, const CubeLUT* lut, const Choice& choice);

// colorbalance's weight of its shadows, midtones and highlights together for a pixel of lightness
// `lightness` = max + min of its channels (0…2).
float balanceWeight(float lightness);

// The export's contrast of one pixel, in place: luma by the kernel's weights into 8-bit code values, eq's
// fixed point on its rounded value, and the change added to all three channels (a luma change in limited
// range YUV moves R, G and B alike).
void applyLumaContrast(const Kernel& k, float* rgb);

} // namespace GradeDefinition
