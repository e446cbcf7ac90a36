#include "Services/GradePipeline.h"

#include "Services/CubeLUT.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using Vec4 = float __attribute__((vector_size(16)));

// Stages 3–5 are affine in the colour, so they fold into one 3 × 4 matrix; without a LUT the exposure gain
// folds in too. Per pixel that leaves at most: gain, cube look-up, matrix.
struct Kernel {
    float gain[3] = {1, 1, 1};
    float m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    const float* cube = nullptr; // RGBA entries
    int edge = 0;
};

Kernel makeKernel(const GradePipeline::Stages& s, const CubeLUT* lut)
{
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
    const bool withCube = lut != nullptr && lut->size >= 2
                          && lut->entries().size() == std::size_t(lut->size) * lut->size * lut->size * 4;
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

// Written so that NaN lands on 0: a NaN index would read outside the cube.
inline float clampUnit(float v)
{
    v = v > 0.0f ? v : 0.0f;
    return v < 1.0f ? v : 1.0f;
}

inline Vec4 load4(const float* p)
{
    Vec4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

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
    const float* cube = k.cube;
    for (std::size_t i = 0; i < pixelCount; ++i, p += 4) {
        const float x = clampUnit(p[0] * k.gain[0]) * scale;
        const float y = clampUnit(p[1] * k.gain[1]) * scale;
        const float z = clampUnit(p[2] * k.gain[2]) * scale;
        const int x0 = int(x);
        const int y0 = int(y);
        const int z0 = int(z);
        const float fx = x - float(x0);
        const float fy = y - float(y0);
        const float fz = z - float(z0);
        const std::size_t dx = x0 < n - 1 ? 4 : 0;
        const std::size_t dy = y0 < n - 1 ? strideG : 0;
        const std::size_t dz = z0 < n - 1 ? strideB : 0;
        const float* c = cube + std::size_t(x0) * 4 + std::size_t(y0) * strideG + std::size_t(z0) * strideB;
        // Red first, then green, then blue, on whole RGBA entries at once.
        const Vec4 c000 = load4(c);
        const Vec4 c100 = load4(c + dx);
        const Vec4 c010 = load4(c + dy);
        const Vec4 c110 = load4(c + dy + dx);
        const Vec4 c001 = load4(c + dz);
        const Vec4 c101 = load4(c + dz + dx);
        const Vec4 c011 = load4(c + dz + dy);
        const Vec4 c111 = load4(c + dz + dy + dx);
        const Vec4 c00 = c000 + fx * (c100 - c000);
        const Vec4 c10 = c010 + fx * (c110 - c010);
        const Vec4 c01 = c001 + fx * (c101 - c001);
        const Vec4 c11 = c011 + fx * (c111 - c011);
        const Vec4 c0 = c00 + fy * (c10 - c00);
        const Vec4 c1 = c01 + fy * (c11 - c01);
        const Vec4 v = c0 + fz * (c1 - c0);
        applyMatrix(k, v[0], v[1], v[2], p);
    }
}

} // namespace

namespace GradePipeline {

Stages stages(double exposure, double contrast, double saturation, double temperature)
{
    Stages s;
    if (std::abs(exposure) > exposureThreshold) {
        s.exposure = true;
        s.exposureGain = float(std::exp2(exposure));
    }
    if (std::abs(temperature) > temperatureThreshold) {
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
        threads = int(std::max(1u, std::thread::hardware_concurrency()));
    }
    threads = std::clamp(threads, 1, rows);
    if (threads == 1) {
        run(kernel, image.pixels(), width * std::size_t(rows));
        return image;
    }
    std::vector<std::thread> workers;
    workers.reserve(std::size_t(threads - 1));
    auto band = [&](int index) {
        const int first = int(std::int64_t(rows) * index / threads);
        const int last = int(std::int64_t(rows) * (index + 1) / threads);
        run(kernel, image.row(first), width * std::size_t(last - first));
    };
    for (int t = 1; t < threads; ++t) {
        workers.emplace_back(band, t);
    }
    band(0);
    for (auto& worker : workers) {
        worker.join();
    }
    return image;
}

} // namespace GradePipeline
