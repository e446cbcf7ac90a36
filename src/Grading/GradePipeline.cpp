/*
 * Runs a grade's kernel over a whole image on the CPU. The overload that takes a grade folds it
 * into a kernel and passes it to the other, which picks one row loop and gives it the image whole
 * or in bands of rows. Bands share just the kernel, which they read, and write separate rows, so
 * they need no lock.
 */
#include "Grading/GradePipeline.h"

#include "Grading/CubeLUT.h"
#include "Grading/GradeRows.h"

#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <sched.h>
#include <thread>
#include <vector>

namespace {

using RowGrader = void (*)(const GradeDefinition::Kernel&, float*, std::size_t);

// The exported maths has a scalar loop only, so `code` has no effect on it. The affine loops never
// read `gain`; without a cube it must already be in the matrix.
RowGrader rowGrader(const GradeDefinition::Kernel& k, GradePipeline::Code code) {
    if (k.maths == GradeDefinition::Maths::exported) {
        return GradeRows::exportScalar;
    }
#if defined(__SSE2__)
    if (code == GradePipeline::Code::fastest) {
        return k.hasCube() ? GradeRows::cubeSse : GradeRows::affineSse;
    }
#endif
    return k.hasCube() ? GradeRows::cubeScalar : GradeRows::affineScalar;
}

} // namespace

namespace GradePipeline {

int availableThreads() {
    cpu_set_t cpus;
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) {
        return std::max(1, CPU_COUNT(&cpus));
    }
    // hardware_concurrency() may return 0 when the count is unknown.
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

FloatImage apply(FloatImage image, const Grade& grade, const CubeLUT* lut, int threads,
                 const GradeDefinition::Choice& choice) {
    if (image.isNull()) {
        return image;
    }
    return apply(std::move(image), GradeDefinition::kernel(grade, lut, choice), threads);
}

FloatImage apply(FloatImage image, const GradeDefinition::Kernel& kernel, int threads, Code code) {
    if (kernel.isIdentity() || image.isNull()) {
        return image;
    }
    const RowGrader run = rowGrader(kernel, code);

    const std::size_t width = std::size_t(image.width());
    const int rows = image.height();
    if (threads <= 0) {
        threads = availableThreads();
    }
    // No more bands than rows, so none is empty.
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
        // Each band ends where the next begins: 10 rows on 4 threads split at 0, 2, 5, 7 and 10.
        // The 64-bit product cannot overflow before the division.
        const int first = int(std::int64_t(rows) * index / threads);
        const int last = int(std::int64_t(rows) * (index + 1) / threads);
        run(kernel, image.row(first), width * std::size_t(last - first));
    });
    return image;
}

} // namespace GradePipeline
