/*
 * Resamples colour tables onto new cubes: to a smaller edge, with a 1D shaper folded in, or with
 * an input domain folded in, so that the result takes plain inputs from 0 to 1. Tables are flat
 * float arrays, three floats an entry, red running fastest and blue slowest; the baking loops
 * write in that order and entryIndex reads by it. Downsampling blends trilinearly, the two baking
 * functions tetrahedrally. domainEdge picks an edge for a cube with a domain, by how well the new
 * grid meets the old entries.
 */
#include "Grading/CubeBaking.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

float lerp(float a, float b, float f) {
    return a + f * (b - a);
}

// A position along one axis of a table: the index pair around it and the weight of the upper one.
struct AxisSample {
    int i0;
    int i1;
    float f;
};

// `position` in 0 … 1 across a table of `edge` entries.
AxisSample axisSample(float position, int edge) {
    // With 4 entries, position 0.5 gives p = 1.5, so entries 1 and 2 at weight 0.5. Position 1
    // gives entry 3 twice at weight 0, which keeps the read inside the table.
    const float p = std::clamp(position, 0.0f, 1.0f) * float(edge - 1);
    const int i0 = std::min(int(p), edge - 1);
    return {i0, std::min(edge - 1, i0 + 1), p - float(i0)};
}

std::size_t entryIndex(int r, int g, int b, int edge) {
    // Computed in size_t so that large edges do not overflow int. With edge 4, entry (1, 2, 3)
    // lies at (1 + 8 + 48) * 3 = 171.
    const auto s = std::size_t(edge);
    return (std::size_t(r) + std::size_t(g) * s + std::size_t(b) * s * s) * 3;
}

// Trilinear: red first, then green, then blue.
void sampleTrilinear(const float* cube, int edge, const AxisSample& r, const AxisSample& g,
                     const AxisSample& b, float* out) {
    for (std::size_t ch = 0; ch < 3; ++ch) {
        auto at = [&](int dr, int dg, int db) {
            return cube[entryIndex(dr ? r.i1 : r.i0, dg ? g.i1 : g.i0, db ? b.i1 : b.i0, edge) + ch];
        };
        // The digits stand for the green and blue corners: c10 is upper green, lower blue, already
        // blended along red.
        const float c00 = lerp(at(0, 0, 0), at(1, 0, 0), r.f);
        const float c10 = lerp(at(0, 1, 0), at(1, 1, 0), r.f);
        const float c01 = lerp(at(0, 0, 1), at(1, 0, 1), r.f);
        const float c11 = lerp(at(0, 1, 1), at(1, 1, 1), r.f);
        out[ch] = lerp(lerp(c00, c10, g.f), lerp(c01, c11, g.f), b.f);
    }
}

// Tetrahedral, as ffmpeg's lut3d does it: from the lower corner one step along the axis that lies furthest
// into the cell, then along the next, then to the upper corner.
void sampleTetrahedral(const float* cube, int edge, const float (&position)[3], float* out) {
    int lower[3];
    float f[3];
    for (int a = 0; a < 3; ++a) {
        const float x = std::clamp(position[a], 0.0f, 1.0f) * float(edge - 1);
        // Capped at edge - 2 so that the upper corner exists, which needs an edge of at least 2.
        // At position 1 with 33 entries, lower is 31 and the weight 1, so the last entry is met
        // exactly.
        lower[a] = std::min(int(x), edge - 2);
        f[a] = x - float(lower[a]);
    }
    // The axes in the order of their weights, largest first.
    int order[3] = {0, 1, 2};
    std::sort(order, order + 3, [&](int x, int y) { return f[x] > f[y]; });
    int corner[3] = {lower[0], lower[1], lower[2]};
    const float* c0 = cube + entryIndex(corner[0], corner[1], corner[2], edge);
    ++corner[order[0]];
    const float* c1 = cube + entryIndex(corner[0], corner[1], corner[2], edge);
    ++corner[order[1]];
    const float* c2 = cube + entryIndex(corner[0], corner[1], corner[2], edge);
    const float* c3 = cube + entryIndex(lower[0] + 1, lower[1] + 1, lower[2] + 1, edge);
    // Weights of 0.2, 0.7 and 0.5 for red, green and blue give the order green, blue, red and
    // corner weights 0.3, 0.2, 0.3 and 0.2, which add up to 1. Where two axes tie, the corner
    // between them weighs 0, so their order does not matter. With all three equal, just the lower
    // and upper corners count.
    const float w0 = 1 - f[order[0]];
    const float w1 = f[order[0]] - f[order[1]];
    const float w2 = f[order[1]] - f[order[2]];
    const float w3 = f[order[2]];
    for (int ch = 0; ch < 3; ++ch) {
        out[ch] = w0 * c0[ch] + w1 * c1[ch] + w2 * c2[ch] + w3 * c3[ch];
    }
}

// Linear interpolation in one channel of a 1D table (3 floats per row).
float applyShaper(const float* table, int rows, float position, int channel) {
    const AxisSample s = axisSample(position, rows);
    return lerp(table[std::size_t(s.i0) * 3 + std::size_t(channel)],
                table[std::size_t(s.i1) * 3 + std::size_t(channel)], s.f);
}

std::vector<float> cubeOf(int edge) {
    return std::vector<float>(std::size_t(edge) * std::size_t(edge) * std::size_t(edge) * 3);
}

} // namespace

namespace CubeBaking {

std::vector<float> downsample(const float* source, int from, int to) {
    // One set of samples serves all three axes, since both cubes have the same edge along each.
    std::vector<AxisSample> axis(static_cast<std::size_t>(to));
    for (int i = 0; i < to; ++i) {
        // The inner max avoids dividing by zero for a single entry. From 65 entries to 33, step 1
        // lands on 2 exactly and old entries are kept; from 5 to 4 it lands on 1.33, between
        // entries 1 and 2.
        const float p = (float(i) / float(std::max(to - 1, 1))) * float(from - 1);
        const int i0 = int(p);
        axis[std::size_t(i)] = {i0, std::min(from - 1, i0 + 1), p - float(i0)};
    }
    std::vector<float> out = cubeOf(to);
    float* o = out.data();
    for (int b = 0; b < to; ++b) {
        for (int g = 0; g < to; ++g) {
            for (int r = 0; r < to; ++r, o += 3) {
                sampleTrilinear(source, from, axis[std::size_t(r)], axis[std::size_t(g)],
                                axis[std::size_t(b)], o);
            }
        }
    }
    return out;
}

std::vector<float> bakeShaper(const float* shaper, int rows, const CubeDomain& shaperDomain,
                              const float* cube, int cubeEdge, const CubeDomain& cubeDomain, int edge) {
    // The shaper works on each channel alone, so it is sampled once per grid step and channel: 99
    // lookups at edge 33 instead of one for each of the cube's 107811 floats. The edge must be at
    // least 2, as the grid divides by edge - 1.
    std::vector<float> shaped(std::size_t(edge) * 3);
    for (int i = 0; i < edge; ++i) {
        const float grid = float(i) / float(edge - 1);
        for (int c = 0; c < 3; ++c) {
            shaped[std::size_t(i) * 3 + std::size_t(c)] =
                applyShaper(shaper, rows, shaperDomain.position(grid, c), c);
        }
    }
    std::vector<float> out = cubeOf(edge);
    float* o = out.data();
    for (int b = 0; b < edge; ++b) {
        for (int g = 0; g < edge; ++g) {
            for (int r = 0; r < edge; ++r, o += 3) {
                const float s[3] = {shaped[std::size_t(r) * 3 + 0], shaped[std::size_t(g) * 3 + 1],
                                    shaped[std::size_t(b) * 3 + 2]};
                // Without a cube the shaper's output is the result, and cubeEdge and cubeDomain go
                // unused.
                if (cube == nullptr) {
                    std::copy(s, s + 3, o);
                } else {
                    // The shaped values are the cube's inputs, so they go through the cube's own
                    // domain, not the shaper's.
                    const float position[3] = {cubeDomain.position(s[0], 0), cubeDomain.position(s[1], 1),
                                               cubeDomain.position(s[2], 2)};
                    sampleTetrahedral(cube, cubeEdge, position, o);
                }
            }
        }
    }
    return out;
}

std::vector<float> bakeDomain(const float* cube, int cubeEdge, const CubeDomain& domain, int edge) {
    std::vector<float> out = cubeOf(edge);
    float* o = out.data();
    for (int b = 0; b < edge; ++b) {
        for (int g = 0; g < edge; ++g) {
            for (int r = 0; r < edge; ++r, o += 3) {
                const float grid[3] = {float(r) / float(edge - 1), float(g) / float(edge - 1),
                                       float(b) / float(edge - 1)};
                const float position[3] = {domain.position(grid[0], 0), domain.position(grid[1], 1),
                                           domain.position(grid[2], 2)};
                // Positions outside 0 to 1 are clamped in here, so inputs beyond the domain take
                // the cube's outermost values.
                sampleTetrahedral(cube, cubeEdge, position, o);
            }
        }
    }
    return out;
}

int domainEdge(int cubeEdge, const CubeDomain& domain, int least, int most) {
    // The inputs at which the old cube has entries, where its slope can change. Those at 0 and 1
    // are left out because every grid has a point there, and those outside are never reached.
    std::vector<double> bends;
    for (int c = 0; c < 3; ++c) {
        const double min = domain.min[std::size_t(c)];
        const double span = double(domain.max[std::size_t(c)]) - min;
        for (int k = 0; k < cubeEdge; ++k) {
            // A cube of 5 entries over 0 to 2 has them at 0, 0.5, 1, 1.5 and 2, and just 0.5 is
            // kept. Edge 2 misses it by 0.5, edge 3 meets it and edge 4 misses it by 0.17, so 3
            // wins.
            const double x = min + span * k / (cubeEdge - 1);
            if (x > 0 && x < 1) {
                bends.push_back(x);
            }
        }
    }
    int best = least;
    // Larger than any possible miss, so the first edge is taken; with no bends at all it misses by
    // 0 and least is returned.
    double bestMiss = 2;
    for (int edge = least; edge <= std::max(least, most); ++edge) {
        double miss = 0;
        for (const double x : bends) {
            const double p = x * (edge - 1);
            // Divided by edge - 1 to bring the miss back to input units, so that different edges
            // can be compared. Both least and cubeEdge must be at least 2.
            miss = std::max(miss, std::abs(p - std::round(p)) / (edge - 1));
        }
        // Only a real gain takes a larger edge: differences in the last digits are the file's rounding.
        if (miss < bestMiss - 1e-7) {
            best = edge;
            bestMiss = miss;
        }
    }
    return best;
}

} // namespace CubeBaking
