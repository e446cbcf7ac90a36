/*
 * Grades a float RGBA image by reducing the settings to one Kernel and running it over the pixels
 * in place. stages() turns each setting into a factor, makeKernel() folds the factors into a
 * matrix and decides whether a cube takes part, and apply() picks the matching row function and
 * spreads bands of rows over threads. The row functions exist twice, with SSE2 and in plain C++,
 * so a change to the maths belongs in both. Alpha passes through unchanged.
 */
#include "Services/GradePipeline.h"

#include "Services/CubeLUT.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Stages 3–5 are affine in the colour, so they fold into one 3 × 4 matrix; without a LUT the exposure gain
// folds in too. Per pixel that leaves at most: gain, cube look-up, matrix.
struct Kernel {
    // Read only on the cube path, where exposure has to act before the look-up.
    float gain[3] = {1, 1, 1};
    float m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    // Borrowed from the LUT, which must outlive the kernel. Null selects the affine path.
    const float* cube = nullptr; // RGBA entries
    int edge = 0;
};

// Works out saturation × (contrast × white balance × colour + bias), so white balance acts first
// and saturation last. The factors are used without checking the stage flags, so an inactive stage
// relies on its factor being neutral.
Kernel makeKernel(const GradePipeline::Stages& s, const CubeLUT* lut)
{
    // Saturation · contrast · white balance, in doubles so that folding adds no visible rounding.
    const double weights[3] = {0.2125, 0.7154, 0.0721};
    const double wb[3] = {s.redGain, 1.0, s.blueGain};
    const double f = s.contrastFactor;
    // Keeps mid-grey fixed under contrast: with f = 1.2 the bias is -0.1, and 0.5 × 1.2 - 0.1 is
    // 0.5 again.
    const double bias = (1.0 - f) * 0.5;
    const double sat = s.saturationFactor;
    double m[3][4];
    for (int row = 0; row < 3; ++row) {
        double rowBias = 0;
        for (int col = 0; col < 3; ++col) {
            // Blends between luma weights (sat = 0, all rows equal, so grey) and the identity (sat
            // = 1). The weights add up to 1, so each row does too and greys keep their value.
            const double satEntry = (1.0 - sat) * weights[col] + (row == col ? sat : 0.0);
            m[row][col] = satEntry * f * wb[col];
            rowBias += satEntry * bias;
        }
        m[row][3] = rowBias;
    }
    Kernel k;
    // The row functions index the cube without bounds checks, so the entry count must match the
    // edge exactly. Two entries per axis are the least that can be interpolated. A LUT that does
    // not pass is ignored and the affine path runs.
    const bool withCube = lut != nullptr && lut->size >= 2
                          && lut->entries().size() == std::size_t(lut->size) * lut->size * lut->size * 4;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 4; ++col) {
            // Exposure scales the incoming colour, so it multiplies the three colour columns but
            // not the bias in column 3.
            k.m[row][col] = float(m[row][col] * (!withCube && col < 3 ? s.exposureGain : 1.0f));
        }
    }
    if (withCube) {
        for (float& g : k.gain) {
            g = s.exposureGain;
        }
        k.cube = lut->entries().data();
        k.edge = lut->size;
    }
    return k;
}

#if defined(__SSE2__)

// Columns of the matrix and its bias, with alpha lanes of 0 so that alpha can be put back untouched.
struct SimdMatrix {
    __m128 col0, col1, col2, bias, alphaMask;

    explicit SimdMatrix(const Kernel& k)
        : col0(_mm_setr_ps(k.m[0][0], k.m[1][0], k.m[2][0], 0))
        , col1(_mm_setr_ps(k.m[0][1], k.m[1][1], k.m[2][1], 0))
        , col2(_mm_setr_ps(k.m[0][2], k.m[1][2], k.m[2][2], 0))
        , bias(_mm_setr_ps(k.m[0][3], k.m[1][3], k.m[2][3], 0))
        , alphaMask(_mm_castsi128_ps(_mm_setr_epi32(0, 0, 0, -1)))
    {
    }

    // M · (r, g, b) + bias, with the alpha of `original`.
    __m128 apply(__m128 rgb, __m128 original) const
    {
        // Spreads each channel over a whole register, so the matrix product becomes a sum of
        // scaled columns.
        const __m128 r = _mm_shuffle_ps(rgb, rgb, _MM_SHUFFLE(0, 0, 0, 0));
        const __m128 g = _mm_shuffle_ps(rgb, rgb, _MM_SHUFFLE(1, 1, 1, 1));
        const __m128 b = _mm_shuffle_ps(rgb, rgb, _MM_SHUFFLE(2, 2, 2, 2));
        const __m128 out = _mm_add_ps(_mm_add_ps(_mm_mul_ps(col0, r), _mm_mul_ps(col1, g)),
                                      _mm_add_ps(_mm_mul_ps(col2, b), bias));
        // The mask is all ones in the alpha lane only: that lane comes from the original pixel,
        // the other three from the result.
        return _mm_or_ps(_mm_andnot_ps(alphaMask, out), _mm_and_ps(alphaMask, original));
    }
};

inline __m128 lerp(__m128 a, __m128 b, __m128 f)
{
    return _mm_add_ps(a, _mm_mul_ps(f, _mm_sub_ps(b, a)));
}

// Nothing is clamped on this path, so values below 0 or above 1 stay as they are for the caller.
void gradeRowsAffine(const Kernel& k, float* p, std::size_t pixelCount)
{
    const SimdMatrix matrix(k);
    for (std::size_t i = 0; i < pixelCount; ++i, p += 4) {
        const __m128 in = _mm_loadu_ps(p);
        _mm_storeu_ps(p, matrix.apply(in, in));
    }
}

// Trilinear look-up: each colour is scaled to cube coordinates, the eight surrounding entries are
// blended by the fractional parts, and the matrix is applied to the blend.
void gradeRowsWithCube(const Kernel& k, float* p, std::size_t pixelCount)
{
    const SimdMatrix matrix(k);
    const int n = k.edge;
    // Strides count floats. Red varies fastest, so one red step is 4 floats, a green step n × 4
    // and a blue step n × n × 4.
    const std::size_t strideG = std::size_t(n) * 4;
    const std::size_t strideB = std::size_t(n) * std::size_t(n) * 4;
    // The alpha lane's gain is 0, so its position and weights are 0 too.
    const __m128 gain = _mm_setr_ps(k.gain[0], k.gain[1], k.gain[2], 0);
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 scale = _mm_set1_ps(float(n - 1));
    // The lower corner stops one short of the edge, so the upper one always exists (weight 1 at the edge).
    const __m128 lastLower = _mm_set1_ps(float(n - 2));
    const float* cube = k.cube;
    for (std::size_t i = 0; i < pixelCount; ++i, p += 4) {
        const __m128 in = _mm_loadu_ps(p);
        // max(x, 0) gives 0 for NaN, so a broken value can never index outside the cube.
        const __m128 x = _mm_mul_ps(_mm_min_ps(_mm_max_ps(_mm_mul_ps(in, gain), zero), one), scale);
        // Truncation equals floor here because x is not negative. With n = 33, an input of 0.5
        // gives x = 16, lower 16 and f = 0; an input of 1 gives x = 32, lower 31 and f = 1, which
        // reads entry 32 alone.
        const __m128 lower = _mm_min_ps(_mm_cvtepi32_ps(_mm_cvttps_epi32(x)), lastLower);
        const __m128 f = _mm_sub_ps(x, lower);
        const __m128i index = _mm_cvttps_epi32(lower);
        const std::size_t r0 = std::size_t(_mm_cvtsi128_si32(index));
        const std::size_t g0 = std::size_t(_mm_cvtsi128_si32(_mm_shuffle_epi32(index, _MM_SHUFFLE(1, 1, 1, 1))));
        const std::size_t b0 = std::size_t(_mm_cvtsi128_si32(_mm_shuffle_epi32(index, _MM_SHUFFLE(2, 2, 2, 2))));
        // Entry at the lower corner; the other seven lie one stride further along one or more
        // axes.
        const float* c = cube + r0 * 4 + g0 * strideG + b0 * strideB;
        const __m128 fr = _mm_shuffle_ps(f, f, _MM_SHUFFLE(0, 0, 0, 0));
        const __m128 fg = _mm_shuffle_ps(f, f, _MM_SHUFFLE(1, 1, 1, 1));
        const __m128 fb = _mm_shuffle_ps(f, f, _MM_SHUFFLE(2, 2, 2, 2));
        // Red first, then green, then blue, on whole entries at once.
        const __m128 c00 = lerp(_mm_loadu_ps(c), _mm_loadu_ps(c + 4), fr);
        const __m128 c10 = lerp(_mm_loadu_ps(c + strideG), _mm_loadu_ps(c + strideG + 4), fr);
        const __m128 c01 = lerp(_mm_loadu_ps(c + strideB), _mm_loadu_ps(c + strideB + 4), fr);
        const __m128 c11 = lerp(_mm_loadu_ps(c + strideB + strideG), _mm_loadu_ps(c + strideB + strideG + 4), fr);
        const __m128 v = lerp(lerp(c00, c10, fg), lerp(c01, c11, fg), fb);
        _mm_storeu_ps(p, matrix.apply(v, in));
    }
}

#else

// Written so that NaN lands on 0: a NaN index would read outside the cube.
inline float clampUnit(float v)
{
    v = v > 0.0f ? v : 0.0f;
    return v < 1.0f ? v : 1.0f;
}

// Takes the colour by value, so out may be the same pixel it was read from. out[3] is not written,
// which keeps alpha.
inline void applyMatrix(const Kernel& k, float r, float g, float b, float* out)
{
    out[0] = k.m[0][0] * r + k.m[0][1] * g + k.m[0][2] * b + k.m[0][3];
    out[1] = k.m[1][0] * r + k.m[1][1] * g + k.m[1][2] * b + k.m[1][3];
    out[2] = k.m[2][0] * r + k.m[2][1] * g + k.m[2][2] * b + k.m[2][3];
}

void gradeRowsAffine(const Kernel& k, float* p, std::size_t pixelCount)
{
    for (std::size_t i = 0; i < pixelCount; ++i, p += 4) {
        applyMatrix(k, p[0], p[1], p[2], p);
    }
}

void gradeRowsWithCube(const Kernel& k, float* p, std::size_t pixelCount)
{
    const int n = k.edge;
    const float scale = float(n - 1);
    const std::size_t strideG = std::size_t(n) * 4;
    const std::size_t strideB = std::size_t(n) * std::size_t(n) * 4;
    auto lerp = [](float a, float b, float f) { return a + f * (b - a); };
    for (std::size_t i = 0; i < pixelCount; ++i, p += 4) {
        float pos[3];
        std::size_t lower[3];
        for (int a = 0; a < 3; ++a) {
            const float x = clampUnit(p[a] * k.gain[a]) * scale;
            // The same limit as in the SSE2 version: at x = n - 1 the lower corner stays at n - 2
            // and the fraction becomes 1.
            lower[a] = std::size_t(std::min(int(x), n - 2));
            pos[a] = x - float(lower[a]);
        }
        const float* c = k.cube + lower[0] * 4 + lower[1] * strideG + lower[2] * strideB;
        float v[3];
        for (int ch = 0; ch < 3; ++ch) {
            const float c00 = lerp(c[ch], c[4 + ch], pos[0]);
            const float c10 = lerp(c[strideG + ch], c[strideG + 4 + ch], pos[0]);
            const float c01 = lerp(c[strideB + ch], c[strideB + 4 + ch], pos[0]);
            const float c11 = lerp(c[strideB + strideG + ch], c[strideB + strideG + 4 + ch], pos[0]);
            v[ch] = lerp(lerp(c00, c10, pos[1]), lerp(c01, c11, pos[1]), pos[2]);
        }
        applyMatrix(k, v[0], v[1], v[2], p);
    }
}

#endif

} // namespace

namespace GradePipeline {

// A setting within its threshold of neutral leaves its flag and factor at the defaults, so tiny
// slider remainders do not trigger a pass over the image.
Stages stages(double exposure, double contrast, double saturation, double temperature)
{
    Stages s;
    if (std::abs(exposure) > exposureThreshold) {
        s.exposure = true;
        // Exposure is in stops: +1 doubles the values and -1 halves them.
        s.exposureGain = float(std::exp2(exposure));
    }
    if (std::abs(temperature) > temperatureThreshold) {
        // Half of the full strength gives t = 0.5, so red × 1.5 and blue × 0.5. The clamp keeps
        // both gains between 0 and 2.
        const double t = std::clamp(temperature / temperatureFullStrength, -1.0, 1.0);
        s.whiteBalance = true;
        s.redGain = float(1.0 + t);
        s.blueGain = float(1.0 - t);
    }
    if (std::abs(contrast - 1.0) > contrastThreshold) {
        s.contrast = true;
        s.contrastFactor = float(contrast);
    }
    if (std::abs(saturation - 1.0) > saturationThreshold) {
        s.saturation = true;
        s.saturationFactor = float(saturation);
    }
    return s;
}

// The image is taken by value and edited in place, so a caller that moves it in avoids a copy. A
// thread count of 0 or less means one per hardware thread. Pixels do not depend on each other, so
// the split does not alter the result.
FloatImage apply(FloatImage image, double exposure, double contrast, double saturation, double temperature,
                 const CubeLUT* lut, int threads)
{
    const Stages s = stages(exposure, contrast, saturation, temperature);
    if ((!s.anyColourStage() && lut == nullptr) || image.isNull()) {
        return image;
    }
    const Kernel kernel = makeKernel(s, lut);
    const auto run = kernel.cube != nullptr ? gradeRowsWithCube : gradeRowsAffine;

    const std::size_t width = std::size_t(image.width());
    const int rows = image.height();
    if (threads <= 0) {
        // hardware_concurrency() may return 0 when the count is unknown.
        threads = int(std::max(1u, std::thread::hardware_concurrency()));
    }
    // A non-null image has at least one row, so the range is valid and no band ends up empty.
    threads = std::clamp(threads, 1, rows);
    if (threads == 1) {
        run(kernel, image.pixels(), width * std::size_t(rows));
        return image;
    }
    std::vector<std::thread> workers;
    workers.reserve(std::size_t(threads - 1));
    auto band = [&](int index) {
        // Neighbouring bands share the same boundary formula, so they neither overlap nor leave
        // gaps: 10 rows over 3 threads give 0–3, 3–6 and 6–10, end excluded. The 64-bit product
        // cannot overflow.
        const int first = int(std::int64_t(rows) * index / threads);
        const int last = int(std::int64_t(rows) * (index + 1) / threads);
        run(kernel, image.row(first), width * std::size_t(last - first));
    };
    for (int t = 1; t < threads; ++t) {
        workers.emplace_back(band, t);
    }
    // The calling thread does the first band itself, which is why only threads - 1 workers are
    // started.
    band(0);
    // The workers hold references to image and kernel, so all must end before the function
    // returns.
    for (auto& worker : workers) {
        worker.join();
    }
    return image;
}

} // namespace GradePipeline
