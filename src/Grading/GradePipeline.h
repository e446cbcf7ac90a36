#pragma once

#include "Grading/FloatImage.h"
#include "Grading/GradeDefinition.h"
#include "Models/Grade.h"

class CubeLUT;

// The CPU grade: runs the kernel of a grade definition (Grading/GradeDefinition.h) over an image, on the
// stored values. The live view's shader (src/Views/shaders/grade.frag) draws the same kernel.
namespace GradePipeline {

// The cores this process may run on (its CPU affinity), at least 1.
int availableThreads();

// Which loops run the kernel: the fastest this build has (SSE2 on x86-64), or the scalar ones, which
// every build has and which give the same numbers.
enum class Code { fastest, scalar };

// Grades the image in place and returns it; with every stage off and no LUT the image comes back as it
// went in. `threads` splits the rows among that many threads (1 = the calling thread only, 0 = one per
// available core).
FloatImage apply(FloatImage image, const Grade& grade, const CubeLUT* lut, int threads = 1,
                 const GradeDefinition::Choice& choice = {});
FloatImage apply(FloatImage image, const GradeDefinition::Kernel& kernel, int threads = 1,
                 Code code = Code::fastest);

} // namespace GradePipeline
