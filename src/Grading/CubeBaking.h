#pragma once

#include "Grading/CubeText.h"

#include <vector>

// The table maths of reading a .cube: what turns the tables of a file into the one 3D table that every
// consumer applies to inputs 0 … 1. Tables are RGB triples (3 floats per entry), red fastest.
namespace CubeBaking {

// Trilinear resampling of a cube of edge `from` to edge `to`; corners map onto corners.
std::vector<float> downsample(const float* source, int from, int to);

// A cube of edge `edge` whose entries are the 1D table (linear between rows) applied to the grid colours,
// followed by the 3D table (tetrahedral, as every cube is applied) when `cube` is given; each table over its
// own input range.
std::vector<float> bakeShaper(const float* shaper, int rows, const CubeDomain& shaperDomain,
                              const float* cube, int cubeEdge, const CubeDomain& cubeDomain, int edge);

// A cube of edge `edge` that gives for inputs 0 … 1 what `cube` gives over its input range, looked up
// tetrahedrally as the export looks up a cube.
std::vector<float> bakeDomain(const float* cube, int cubeEdge, const CubeDomain& domain, int edge);

// The edge from `least` to `most` whose grid comes nearest to every point inside 0 … 1 where a cube of edge
// `cubeEdge` over `domain` bends (its cell walls, and the ends of its range, beyond which inputs clamp):
// on such a grid, baking the range in changes no colour.
int domainEdge(int cubeEdge, const CubeDomain& domain, int least, int most);

} // namespace CubeBaking
