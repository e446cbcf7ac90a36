#include "Grading/GradeRows.h"

#if defined(__SSE2__)

#include <emmintrin.h>

#include <cstring>

namespace {

using GradeRows::Kernel;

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
        const GradeRows::Tetrahedron t = GradeRows::tetrahedron(fr, fg, fb, 4, strideG_, strideB_);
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

} // namespace

namespace GradeRows {

void affineSse(const Kernel& k, float* p, std::size_t pixelCount) {
    const SimdMatrix matrix(k);
    for (std::size_t i = 0; i < pixelCount; ++i, p += 4) {
        const __m128 in = _mm_loadu_ps(p);
        _mm_storeu_ps(p, matrix.apply(in, in));
    }
}

void cubeSse(const Kernel& k, float* p, std::size_t pixelCount) {
    const CubeSampler sampler(k);
    std::size_t i = 0;
    for (; i + 4 <= pixelCount; i += 4, p += 16) {
        sampler.grade4(p);
    }
    for (; i < pixelCount; ++i, p += 4) {
        sampler.grade1(p);
    }
}

} // namespace GradeRows

#endif
