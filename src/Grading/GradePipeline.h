#pragma once

#include "Grading/FloatImage.h"
#include "Models/Grade.h"

class CubeLUT;

// The grade maths of the preview: exposure, LUT, white balance, contrast, saturation, in that order, on the
// stored values (no linearisation). The live view's shader (src/Views/shaders/grade.frag) draws the same
// grade from these Stages, folded into one matrix after the LUT.
namespace GradePipeline {

// The per-stage parameters of one grade; a stage runs only when it changes something (beyond the preview's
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
    float saturationFactor = 1; // l + s × (c − l), l = 0.2125 r + 0.7154 g + 0.0721 b

    bool anyColourStage() const { return exposure || whiteBalance || contrast || saturation; }
};
Stages stages(const Grade& grade);

// The cores this process may run on (its CPU affinity), at least 1.
int availableThreads();

// Grades the image in place and returns it; with every stage off and no LUT the image comes back as it
// went in. `threads` splits the rows among that many threads (1 = the calling thread only, 0 = one per
// available core).
FloatImage apply(FloatImage image, const Grade& grade, const CubeLUT* lut, int threads = 1);

} // namespace GradePipeline
