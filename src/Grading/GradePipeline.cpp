#include "Grading/GradePipeline.h"

#include "Grading/CubeLUT.h"

#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <sched.h>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Stages 3–5 are affine in the colour, so they fold into one 3 × 4 matrix; without a LUT the exposure gain
// folds in too. Per pixel that leaves at most: gain, cube look-up, matrix.
struct Kernel {
    float gain[3] = {1, 1, 1};
    float m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    const float* cube = nullptr; // RGBA entries
    int edge = 0;
};

Kernel makeKernel(const GradePipeline::Stages& s, const CubeLUT* lut) {
    // Saturation · contrast · white balance, in doubles so that folding adds no visible rounding.
    const double weights[3] = {0.2125, 0.7154, 0.0721};
    const double wb[3] = {s.redGain, 1.0, s.blueGain};
    const double f = s.contrastFactor;
    const double bias = (1.0 - f) * 0.5;
    const double sat = s.saturationFactor;
    double m[3][4];
    for (int row = 0; row < 3; ++row) {
        double rowBias = 0;
        for (int col = 0; col < 3; ++col) {
            const double satEntry = (1.0 - sat) * weights[col] + (row == col ? sat : 0.0);
            m[row][col] = satEntry * f * wb[col];
            rowBias += satEntry * bias;
        }
        m[row][3] = rowBias;
    }
    Kernel k;
    const bool withCube = lut != nullptr && lut->size >= 2 &&
                          lut->entries().size() == std::size_t(lut->size) * lut->size * lut->size * 4;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 4; ++col) {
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

// The four corners of the tetrahedron a position falls into within its cube cell and their weights.
// Offsets are from the lower corner; the last corner is always the upper one.
struct Tetrahedron {
    std::size_t first, second;
    float w0, w1, w2, w3;
};

inline Tetrahedron tetrahedron(float fr, float fg, float fb, std::size_t strideR, std::size_t strideG,
                               std::size_t strideB) {
    if (fr > fg) {
        if (fg > fb) {
            return {strideR, strideR + strideG, 1 - fr, fr - fg, fg - fb, fb};
        }
        if (fr > fb) {
            return {strideR, strideR + strideB, 1 - fr, fr - fb, fb - fg, fg};
        }
        return {strideB, strideR + strideB, 1 - fb, fb - fr, fr - fg, fg};
    }
    if (fb > fg) {
        return {strideB, strideG + strideB, 1 - fb, fb - fg, fg - fr, fr};
    }
    if (fb > fr) {
        return {strideG, strideG + strideB, 1 - fg, fg - fb, fb - fr, fr};
    }
    return {strideG, strideR + strideG, 1 - fg, fg - fr, fr - fb, fb};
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
        , alphaMask(_mm_castsi128_ps(_mm_setr_epi32(0, 0, 0, -1))) {}

    // M · (r, g, b) + bias, with the alpha of `original`.
    __m128 apply(__m128 rgb, __m128 original) const {
        const __m128 r = _mm_shuffle_ps(rgb, rgb, _MM_SHUFFLE(0, 0, 0, 0));
        const __m128 g = _mm_shuffle_ps(rgb, rgb, _MM_SHUFFLE(1, 1, 1, 1));
        const __m128 b = _mm_shuffle_ps(rgb, rgb, _MM_SHUFFLE(2, 2, 2, 2));
        const __m128 out = _mm_add_ps(_mm_add_ps(_mm_mul_ps(col0, r), _mm_mul_ps(col1, g)),
                                      _mm_add_ps(_mm_mul_ps(col2, b), bias));
        return _mm_or_ps(_mm_andnot_ps(alphaMask, out), _mm_and_ps(alphaMask, original));
    }
};

void gradeRowsAffine(const Kernel& k, float* p, std::size_t pixelCount) {
    const SimdMatrix matrix(k);
    for (std::size_t i = 0; i < pixelCount; ++i, p += 4) {
        const __m128 in = _mm_loadu_ps(p);
        _mm_storeu_ps(p, matrix.apply(in, in));
    }
}

// The cube look-up, four pixels at a time: positions, weights and the matrix run across the four pixels
// (one lane each), the four corner reads and their blend per pixel on whole RGBA entries.
class CubeSampler {
public:
    explicit CubeSampler(const Kernel& k)
        : cube_(k.cube)
        , strideG_(std::size_t(k.edge) * 4)
        , strideB_(std::size_t(k.edge) * std::size_t(k.edge) * 4) {
        for (int c = 0; c < 3; ++c) {
            gain_[c] = _mm_set1_ps(k.gain[c]);
            for (int row = 0; row < 3; ++row) {
                m_[row][c] = _mm_set1_ps(k.m[row][c]);
            }
            bias_[c] = _mm_set1_ps(k.m[c][3]);
        }
        scale_ = _mm_set1_ps(float(k.edge - 1));
        // The lower corner stops one short of the edge, so the upper one always exists (weight 1 there).
        lastLower_ = _mm_set1_ps(float(k.edge - 2));
        strideR4_ = _mm_set1_ps(4.0f);
        strideG4_ = _mm_set1_ps(float(strideG_));
        strideB4_ = _mm_set1_ps(float(strideB_));
    }

    void grade4(float* p) const {
        __m128 c0 = _mm_loadu_ps(p);
        __m128 c1 = _mm_loadu_ps(p + 4);
        __m128 c2 = _mm_loadu_ps(p + 8);
        __m128 alpha = _mm_loadu_ps(p + 12);
        _MM_TRANSPOSE4_PS(c0, c1, c2, alpha); // now red, green, blue and alpha of the four pixels
        __m128 fr, fg, fb;
        const __m128 lowR = lower(c0, gain_[0], fr);
        const __m128 lowG = lower(c1, gain_[1], fg);
        const __m128 lowB = lower(c2, gain_[2], fb);
        // Entry offsets are whole numbers far below 2^24, exact in floats.
        alignas(16) int offsets[4];
        _mm_store_si128(
            reinterpret_cast<__m128i*>(offsets),
            _mm_cvttps_epi32(_mm_add_ps(_mm_add_ps(_mm_mul_ps(lowR, strideR4_), _mm_mul_ps(lowG, strideG4_)),
                                        _mm_mul_ps(lowB, strideB4_))));
        alignas(16) float wr[4], wg[4], wb[4];
        _mm_store_ps(wr, fr);
        _mm_store_ps(wg, fg);
        _mm_store_ps(wb, fb);
        __m128 v0 = sample(offsets[0], wr[0], wg[0], wb[0]);
        __m128 v1 = sample(offsets[1], wr[1], wg[1], wb[1]);
        __m128 v2 = sample(offsets[2], wr[2], wg[2], wb[2]);
        __m128 v3 = sample(offsets[3], wr[3], wg[3], wb[3]);
        _MM_TRANSPOSE4_PS(v0, v1, v2, v3); // red, green, blue (and the cube's alpha) of the four pixels
        __m128 r = row(0, v0, v1, v2);
        __m128 g = row(1, v0, v1, v2);
        __m128 b = row(2, v0, v1, v2);
        _MM_TRANSPOSE4_PS(r, g, b, alpha);
        _mm_storeu_ps(p, r);
        _mm_storeu_ps(p + 4, g);
        _mm_storeu_ps(p + 8, b);
        _mm_storeu_ps(p + 12, alpha);
    }

    // One pixel, for the last one to three of a band.
    void grade1(float* p) const {
        alignas(16) float in[16] = {};
        std::memcpy(in, p, 4 * sizeof(float));
        grade4(in);
        std::memcpy(p, in, 4 * sizeof(float));
    }

private:
    // Clamped cube position (max(x, 0) gives 0 for NaN, so no value can index outside the cube); returns
    // the lower grid index and sets the weight of the upper one.
    __m128 lower(__m128 value, __m128 gain, __m128& weight) const {
        const __m128 x = _mm_mul_ps(
            _mm_min_ps(_mm_max_ps(_mm_mul_ps(value, gain), _mm_setzero_ps()), _mm_set1_ps(1.0f)), scale_);
        const __m128 low = _mm_min_ps(_mm_cvtepi32_ps(_mm_cvttps_epi32(x)), lastLower_);
        weight = _mm_sub_ps(x, low);
        return low;
    }

    // Tetrahedral look-up, as the export's lut3d filter does it: from the lower corner, one step along the
    // axis that lies furthest into the cell, then along the next, then to the upper corner.
    __m128 sample(int offset, float fr, float fg, float fb) const {
        const float* c = cube_ + offset;
        const Tetrahedron t = tetrahedron(fr, fg, fb, 4, strideG_, strideB_);
        const __m128 c000 = _mm_loadu_ps(c);
        const __m128 c1 = _mm_loadu_ps(c + t.first);
        const __m128 c2 = _mm_loadu_ps(c + t.second);
        const __m128 c111 = _mm_loadu_ps(c + 4 + strideG_ + strideB_);
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(t.w0), c000), _mm_mul_ps(_mm_set1_ps(t.w1), c1)),
                          _mm_add_ps(_mm_mul_ps(_mm_set1_ps(t.w2), c2), _mm_mul_ps(_mm_set1_ps(t.w3), c111)));
    }

    __m128 row(int index, __m128 r, __m128 g, __m128 b) const {
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(m_[index][0], r), _mm_mul_ps(m_[index][1], g)),
                          _mm_add_ps(_mm_mul_ps(m_[index][2], b), bias_[index]));
    }

    const float* cube_;
    std::size_t strideG_;
    std::size_t strideB_;
    __m128 gain_[3];
    __m128 m_[3][3];
    __m128 bias_[3];
    __m128 scale_, lastLower_, strideR4_, strideG4_, strideB4_;
};

void gradeRowsWithCube(const Kernel& k, float* p, std::size_t pixelCount) {
    const CubeSampler sampler(k);
    std::size_t i = 0;
    for (; i + 4 <= pixelCount; i += 4, p += 16) {
        sampler.grade4(p);
    }
    for (; i < pixelCount; ++i, p += 4) {
        sampler.grade1(p);
    }
}

#else

// Written so that NaN lands on 0: a NaN index would read outside the cube.
inline float clampUnit(float v) {
    v = v > 0.0f ? v : 0.0f;
    return v < 1.0f ? v : 1.0f;
}

inline void applyMatrix(const Kernel& k, float r, float g, float b, float* out) {
    out[0] = k.m[0][0] * r + k.m[0][1] * g + k.m[0][2] * b + k.m[0][3];
    out[1] = k.m[1][0] * r + k.m[1][1] * g + k.m[1][2] * b + k.m[1][3];
    out[2] = k.m[2][0] * r + k.m[2][1] * g + k.m[2][2] * b + k.m[2][3];
}

void gradeRowsAffine(const Kernel& k, float* p, std::size_t pixelCount) {
    for (std::size_t i = 0; i < pixelCount; ++i, p += 4) {
        applyMatrix(k, p[0], p[1], p[2], p);
    }
}

void gradeRowsWithCube(const Kernel& k, float* p, std::size_t pixelCount) {
    const int n = k.edge;
    const float scale = float(n - 1);
    const std::size_t strideG = std::size_t(n) * 4;
    const std::size_t strideB = std::size_t(n) * std::size_t(n) * 4;
    for (std::size_t i = 0; i < pixelCount; ++i, p += 4) {
        float pos[3];
        std::size_t lower[3];
        for (int a = 0; a < 3; ++a) {
            const float x = clampUnit(p[a] * k.gain[a]) * scale;
            lower[a] = std::size_t(std::min(int(x), n - 2));
            pos[a] = x - float(lower[a]);
        }
        const float* c = k.cube + lower[0] * 4 + lower[1] * strideG + lower[2] * strideB;
        const Tetrahedron t = tetrahedron(pos[0], pos[1], pos[2], 4, strideG, strideB);
        const float* c111 = c + 4 + strideG + strideB;
        float v[3];
        for (int ch = 0; ch < 3; ++ch) {
            v[ch] = t.w0 * c[ch] + t.w1 * c[t.first + ch] + t.w2 * c[t.second + ch] + t.w3 * c111[ch];
        }
        applyMatrix(k, v[0], v[1], v[2], p);
    }
}

#endif

} // namespace

namespace GradePipeline {

int availableThreads() {
    cpu_set_t cpus;
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) {
        return std::max(1, CPU_COUNT(&cpus));
    }
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

Stages stages(const Grade& grade) {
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

FloatImage apply(FloatImage image, const Grade& grade, const CubeLUT* lut, int threads) {
    const Stages s = stages(grade);
    if ((!s.anyColourStage() && lut == nullptr) || image.isNull()) {
        return image;
    }
    const Kernel kernel = makeKernel(s, lut);
    const auto run = kernel.cube != nullptr ? gradeRowsWithCube : gradeRowsAffine;

    const std::size_t width = std::size_t(image.width());
    const int rows = image.height();
    if (threads <= 0) {
        threads = availableThreads();
    }
    threads = std::clamp(threads, 1, rows);
    if (threads == 1) {
        run(kernel, image.pixels(), width * std::size_t(rows));
        return image;
    }
    // Bands of rows on Qt's shared pool (the calling thread takes its share): re-grading a still as a slider
    // moves would otherwise start and end a thread per core on every step.
    std::vector<int> bands(std::size_t(threads), 0);
    std::iota(bands.begin(), bands.end(), 0);
    QtConcurrent::blockingMap(bands, [&](int index) {
        const int first = int(std::int64_t(rows) * index / threads);
        const int last = int(std::int64_t(rows) * (index + 1) / threads);
        run(kernel, image.row(first), width * std::size_t(last - first));
    });
    return image;
}

} // namespace GradePipeline
