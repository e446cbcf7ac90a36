/*
 * Grades a run of RGBA float pixels one at a time, writing each result over its source and
 * stepping over alpha. The preview's loops apply the matrix alone, or gain, cube and matrix; the
 * export's loop adds clips, colour balance and luma contrast between and after these. Nothing is
 * kept between pixels, so separate runs can be graded at the same time.
 */
#include "Grading/GradeRows.h"

#include <algorithm>

namespace {

// Written so that NaN lands on 0: a NaN index would read outside the cube.
inline float clampUnit(float v) {
    v = v > 0.0f ? v : 0.0f;
    return v < 1.0f ? v : 1.0f;
}

// The colour comes in by value, so `out` may be the very pixel it was read from.
inline void applyMatrix(const GradeRows::Kernel& k, float r, float g, float b, float* out) {
    out[0] = k.m[0][0] * r + k.m[0][1] * g + k.m[0][2] * b + k.m[0][3];
    out[1] = k.m[1][0] * r + k.m[1][1] * g + k.m[1][2] * b + k.m[1][3];
    out[2] = k.m[2][0] * r + k.m[2][1] * g + k.m[2][2] * b + k.m[2][3];
}

// The cube's value at a colour whose channels are already in 0…1 (or NaN).
inline void lookUp(const GradeRows::Kernel& k, const float* in, float* out) {
    const int n = k.edge;
    const float scale = float(n - 1);
    // Strides count floats, not entries: four per entry, with red fastest.
    const std::size_t strideG = std::size_t(n) * 4;
    const std::size_t strideB = std::size_t(n) * std::size_t(n) * 4;
    float pos[3];
    std::size_t lower[3];
    for (int a = 0; a < 3; ++a) {
        const float x = clampUnit(in[a]) * scale;
        // Stopping at n - 2 keeps the upper corner inside the table. With an edge of 33, an input
        // of 1 gives x = 32, lower 31 and a position of 1, which puts all the weight on the upper
        // corner.
        lower[a] = std::size_t(std::min(int(x), n - 2));
        pos[a] = x - float(lower[a]);
    }
    const float* c = k.cube + lower[0] * 4 + lower[1] * strideG + lower[2] * strideB;
    const GradeRows::Tetrahedron t = GradeRows::tetrahedron(pos[0], pos[1], pos[2], 4, strideG, strideB);
    const float* c111 = c + 4 + strideG + strideB;
    for (int ch = 0; ch < 3; ++ch) {
        out[ch] = t.w0 * c[ch] + t.w1 * c[t.first + ch] + t.w2 * c[t.second + ch] + t.w3 * c111[ch];
    }
}

} // namespace

namespace GradeRows {

void affineScalar(const Kernel& k, float* p, std::size_t pixelCount) {
    for (std::size_t i = 0; i < pixelCount; ++i, p += 4) {
        applyMatrix(k, p[0], p[1], p[2], p);
    }
}

void cubeScalar(const Kernel& k, float* p, std::size_t pixelCount) {
    for (std::size_t i = 0; i < pixelCount; ++i, p += 4) {
        // The gain is not clipped here; lookUp() clamps its own copy.
        const float gained[3] = {p[0] * k.gain[0], p[1] * k.gain[1], p[2] * k.gain[2]};
        float v[3];
        lookUp(k, gained, v);
        applyMatrix(k, v[0], v[1], v[2], p);
    }
}

void exportScalar(const Kernel& k, float* p, std::size_t pixelCount) {
    for (std::size_t i = 0; i < pixelCount; ++i, p += 4) {
        float c[3];
        for (int a = 0; a < 3; ++a) {
            c[a] = std::clamp(p[a] * k.gain[a], 0.0f, k.gainCeiling);
        }
        if (k.hasCube()) {
            float v[3];
            lookUp(k, c, v);
            for (int a = 0; a < 3; ++a) {
                c[a] = clampUnit(v[a]);
            }
        }
        if (k.balance != 0) {
            // Lightness is taken before either channel moves, so red and blue get the same shift.
            // For (0.5, 0.4, 0.2) it is 0.5 + 0.2 = 0.7.
            const float lightness = std::max({c[0], c[1], c[2]}) + std::min({c[0], c[1], c[2]});
            const float shift = k.balance * GradeDefinition::balanceWeight(lightness);
            c[0] = clampUnit(c[0] + shift);
            c[2] = clampUnit(c[2] - shift);
        }
        applyMatrix(k, c[0], c[1], c[2], p);
        for (int a = 0; a < 3; ++a) {
            p[a] = std::clamp(p[a], 0.0f, k.matrixCeiling);
        }
        // Contrast comes last because it must see the clipped matrix result.
        if (k.lumaContrast) {
            GradeDefinition::applyLumaContrast(k, p);
        }
    }
}

} // namespace GradeRows
