#pragma once

#include "Grading/GradeDefinition.h"

#include <cstddef>

// The per-pixel loops of the CPU grade over a run of RGBA float pixels, in place. The scalar ones are built
// everywhere (and are what a machine without SSE2 runs); the SSE2 ones give the same numbers, four lanes
// at a time.
namespace GradeRows {

using GradeDefinition::Kernel;

void affineScalar(const Kernel& k, float* p, std::size_t pixelCount);
void cubeScalar(const Kernel& k, float* p, std::size_t pixelCount);
// The export's maths, whatever stages the kernel holds.
void exportScalar(const Kernel& k, float* p, std::size_t pixelCount);

#if defined(__SSE2__)
void affineSse(const Kernel& k, float* p, std::size_t pixelCount);
void cubeSse(const Kernel& k, float* p, std::size_t pixelCount);
#endif

// The four corners of the tetrahedron a position falls into within its cube cell and their weights, as
// the export's lut3d filter reads them: from the lower corner one step along the axis that lies furthest
// into the cell, then along the next, then to the upper corner. Offsets are from the lower corner.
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

} // namespace GradeRows
