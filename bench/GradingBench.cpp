// Loading LUT files and grading a 1280 × 720 frame, the two costs a user feels while editing a grade.
#include "Grading/CubeLUT.h"
#include "Grading/GradePipeline.h"
#include "Grading/LUTFileReader.h"
#include "Grading/PreviewGrader.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Google Benchmark cases, registered by the BENCHMARK macros and run from main, that time two
// kinds of work. The loading cases parse a file afresh in each iteration and report throughput
// from its size. The frame cases grade with GradePipeline, with PreviewGrader or with a plain
// loop; where a work frame is graded, it is first restored from an untouched source outside the
// timer. The generated cube's path and the parsed 33-cube are function-local statics, made on
// first use and shared by later cases, and the temporary directory holding the generated file is
// one too.
QTemporaryDir& workDir() {
    static QTemporaryDir dir;
    return dir;
}

// A 65-cube as grading tools write it: six decimals, one entry per line, about 7 MB.
QString generated65Cube() {
    // The lambda runs on the first call only; later calls return the stored path without writing
    // the file again.
    static const QString path = [] {
        const QString file = workDir().filePath(QStringLiteral("look-65.cube"));
        std::string text = "TITLE \"generated\"\nLUT_3D_SIZE 65\n";
        char number[32];
        // Red is the innermost loop because a .cube file lists its entries with red changing
        // fastest.
        for (int b = 0; b < 65; ++b) {
            for (int g = 0; g < 65; ++g) {
                for (int r = 0; r < 65; ++r) {
                    // Each channel follows its own index with its own curve, and all values stay
                    // within 0 to 1: at r = 32 red is 0.5^0.8, written 0.574349, and blue peaks at
                    // 0.9.
                    const float v[3] = {std::pow(r / 64.0f, 0.8f), std::pow(g / 64.0f, 1.1f),
                                        0.9f * b / 64.0f};
                    for (int c = 0; c < 3; ++c) {
                        const auto end =
                            std::to_chars(number, number + sizeof number, v[c], std::chars_format::fixed, 6);
                        // to_chars writes no terminating null, so the returned end pointer bounds
                        // the append.
                        text.append(number, end.ptr);
                        text.push_back(c == 2 ? '\n' : ' ');
                    }
                }
            }
        }
        QFile out(file);
        // A short write counts as a failure too, since a truncated cube would spoil the cases that
        // read it.
        if (!out.open(QIODevice::WriteOnly) ||
            out.write(text.data(), qint64(text.size())) != qint64(text.size())) {
            qFatal("cannot write the 65-cube");
        }
        // Leaving the lambda destroys `out`, which flushes and closes the file before a caller can
        // open it by this path.
        return file;
    }();
    return path;
}

QString real33Cube() {
    return QStringLiteral(LOOMCUT_TESTDATA_DIR "/luts/red_ipp2_log3g10_to_rec709_33.cube");
}

// The real cube, loaded once; a benchmark that needs it and finds it unreadable is skipped with the
// reason, so the other figures are still measured.
const CubeLUT* real33CubeLUT(benchmark::State& state) {
    // The static keeps a failed load as well, so an unreadable file is not tried again. On success
    // the returned pointer stays valid until the program exits.
    static const CubeLUTResult loaded = CubeLUT::load(real33Cube());
    if (const auto* lut = std::get_if<CubeLUT>(&loaded)) {
        return lut;
    }
    // SkipWithError does not leave the benchmark function, so callers must test for null and
    // return.
    state.SkipWithError(("the LUT did not load: " + real33Cube().toStdString()).c_str());
    return nullptr;
}

// The result lives inside the loop, so each iteration also pays for destroying the loaded LUT. The
// path is built by the caller before timing begins.
void loadCube(benchmark::State& state, const QString& path) {
    for (auto _ : state) {
        CubeLUTResult lut = CubeLUT::load(path);
        if (!std::holds_alternative<CubeLUT>(lut)) {
            state.SkipWithError(("the LUT did not load: " + path.toStdString()).c_str());
            return;
        }
        benchmark::DoNotOptimize(lut);
    }
    // The library wants the total over the run and divides by time itself: 10 iterations over a 7
    // MB file report 70 MB.
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}

void BM_LoadCube33(benchmark::State& state) {
    loadCube(state, real33Cube());
}
BENCHMARK(BM_LoadCube33)->Unit(benchmark::kMillisecond);

void BM_LoadCube65(benchmark::State& state) {
    loadCube(state, generated65Cube());
}
BENCHMARK(BM_LoadCube65)->Unit(benchmark::kMillisecond);

// Formats read through OpenColorIO and baked into a cube: what choosing one costs.
void loadThroughOpenColorIO(benchmark::State& state, const QString& path) {
    for (auto _ : state) {
        LUTFileResult lut = LUTFileReader::read(path);
        if (!std::holds_alternative<CubeLUT>(lut)) {
            state.SkipWithError(("the LUT did not load: " + path.toStdString()).c_str());
            return;
        }
        benchmark::DoNotOptimize(lut);
    }
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}

void BM_Load3dl32(benchmark::State& state) {
    loadThroughOpenColorIO(state, QStringLiteral(LOOMCUT_TESTDATA_DIR "/luts/Presetpro-Cinematic.3dl"));
}
BENCHMARK(BM_Load3dl32)->Unit(benchmark::kMillisecond);

void BM_LoadSpi3d65(benchmark::State& state) {
    loadThroughOpenColorIO(state,
                           QStringLiteral(LOOMCUT_TESTDATA_DIR "/luts/blender_filmic_desat65cube.spi3d"));
}
BENCHMARK(BM_LoadSpi3d65)->Unit(benchmark::kMillisecond);

// A small mesh with a shaper line and 16-bit output values.
void BM_Load3dl17(benchmark::State& state) {
    loadThroughOpenColorIO(state, QStringLiteral(LOOMCUT_TESTDATA_DIR "/luts/ocio_foundry_crosstalk_17.3dl"));
}
BENCHMARK(BM_Load3dl17)->Unit(benchmark::kMillisecond);

// Two plain readers as yardsticks for this machine: they only know the size line and rows of three numbers.
std::vector<float> referenceGetlineStof(const QString& path) {
    std::ifstream in(path.toStdString());
    std::vector<float> values;
    std::string line;
    while (std::getline(in, line)) {
        // Skips blank lines, comments and keyword lines such as LUT_3D_SIZE, which starts with a
        // letter. The cast matters because isdigit is undefined for negative char values.
        if (line.empty() || !(std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '-')) {
            continue;
        }
        // `a` counts from the line's start but `b` from the substring's, hence a + b for the third
        // number. In "0.5 0.25 1", a is 3, b is 5 (stof skips the leading space) and the third
        // parse starts at 8.
        std::size_t a = 0;
        std::size_t b = 0;
        const float r = std::stof(line, &a);
        const float g = std::stof(line.substr(a), &b);
        const float bl = std::stof(line.substr(a + b));
        values.insert(values.end(), {r, g, bl});
    }
    return values;
}

std::vector<float> referenceBufferFromChars(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    const char* p = bytes.constData();
    const char* end = p + bytes.size();
    std::vector<float> values;
    while (p < end) {
        // memchr gives null when the last line has no newline; the end of the buffer then closes
        // that line.
        const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)));
        lineEnd = lineEnd ? lineEnd : end;
        if (std::isdigit(static_cast<unsigned char>(*p)) || *p == '-') {
            const char* q = p;
            for (int i = 0; i < 3 && q < lineEnd; ++i) {
                float v = 0;
                q = std::from_chars(q, lineEnd, v).ptr;
                values.push_back(v);
                // from_chars, unlike stof, does not skip leading spaces, so they are stepped over
                // here. The lineEnd bound keeps a short row from reading into the next one.
                while (q < lineEnd && *q == ' ') {
                    ++q;
                }
            }
        }
        p = lineEnd + 1;
    }
    return values;
}

// Reads the same file as BM_LoadCube65, so the two times can be compared directly.
void BM_ReferenceGetlineStof65(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(referenceGetlineStof(generated65Cube()));
    }
}
BENCHMARK(BM_ReferenceGetlineStof65)->Unit(benchmark::kMillisecond);

void BM_ReferenceBufferFromChars65(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(referenceBufferFromChars(generated65Cube()));
    }
}
BENCHMARK(BM_ReferenceBufferFromChars65)->Unit(benchmark::kMillisecond);

// A picture-like frame: smooth ramps and a soft pattern with a little grain, so neighbouring pixels look up
// neighbouring cube cells as in real footage. `noise` gives the worst case instead: every pixel random.
FloatImage frame720p(bool noise = false) {
    FloatImage image(1280, 720);
    // The fixed seed gives the same frame on each call, so cases that ask for the same kind of
    // frame grade identical pixels.
    std::mt19937 random(1);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> grain(-3, 3);
    for (int y = 0; y < 720; ++y) {
        float* row = image.row(y);
        for (int x = 0; x < 1280; ++x) {
            int rgb[3];
            if (noise) {
                rgb[0] = byte(random);
                rgb[1] = byte(random);
                rgb[2] = byte(random);
            } else {
                // The ramp runs from 0 at x = 0 to 255 at x = 1279. Grain can push a value to -3
                // or 258, which the clamp below brings back to 0 or 255.
                rgb[0] = int(255.0f * x / 1279.0f) + grain(random);
                rgb[1] = int(255.0f * y / 719.0f) + grain(random);
                rgb[2] = int(127.5f + 127.5f * std::sin(x * 0.013f) * std::cos(y * 0.021f)) + grain(random);
            }
            for (int c = 0; c < 3; ++c) {
                row[x * 4 + c] = float(std::clamp(rgb[c], 0, 255)) / 255.0f;
            }
            row[x * 4 + 3] = 1.0f;
        }
    }
    return image;
}

int threadCount(const benchmark::State& state) {
    // A benchmark argument of 0 stands for all available threads; a positive one is the thread
    // count itself.
    return state.range(0) > 0 ? int(state.range(0)) : GradePipeline::availableThreads();
}

// Every stage on, with a real 33-cube; the copy of the source between runs is not timed.
void gradeFrame(benchmark::State& state, bool noise, GradeDefinition::Choice choice = {},
                GradePipeline::Code code = GradePipeline::Code::fastest) {
    const CubeLUT* lut = real33CubeLUT(state);
    if (!lut) {
        return;
    }
    const FloatImage source = frame720p(noise);
    // Starting as a copy gives `work` the source's size, which the refill in the loop relies on.
    FloatImage work = source;
    const int threads = threadCount(state);
    for (auto _ : state) {
        state.PauseTiming();
        // Without this refill each iteration would grade the previous iteration's output instead
        // of the same picture.
        std::copy(source.pixels(), source.pixels() + source.floatCount(), work.pixels());
        state.ResumeTiming();
        // The frame is moved in and the result assigned back, so `work` is a full frame again for
        // the next refill. Building the kernel is part of the timed work.
        work = GradePipeline::apply(
            std::move(work), GradeDefinition::kernel({0.4, 1.15, 1.2, 60}, lut, choice), threads, code);
        benchmark::DoNotOptimize(work.pixels());
    }
    // Shows the resolved number, which the argument 0 in the case's name does not reveal.
    state.SetLabel(std::to_string(threads) + " threads");
}

void BM_GradeFrame(benchmark::State& state) {
    gradeFrame(state, false);
}
// Wall-clock time is used because the default CPU time covers the main thread only and would miss
// work done on others.
BENCHMARK(BM_GradeFrame)->Arg(1)->Arg(2)->Arg(8)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The scalar loops that a machine without SSE2 runs, on the same frame.
void BM_GradeFrameScalar(benchmark::State& state) {
    gradeFrame(state, false, {}, GradePipeline::Code::scalar);
}
BENCHMARK(BM_GradeFrameScalar)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The export's maths (Show Export Colours): scalar, with colour balance and eq's contrast per pixel.
void BM_GradeFrameExportMaths(benchmark::State& state) {
    gradeFrame(state, false, {GradeDefinition::Maths::exported, GradeDefinition::bt709Luma});
}
BENCHMARK(BM_GradeFrameExportMaths)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GradeNoiseFrame(benchmark::State& state) {
    gradeFrame(state, true);
}
BENCHMARK(BM_GradeNoiseFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// Yardstick: the five stages written plainly, one pixel at a time with its branches.
void plainGrade(FloatImage& image, double ev, double f, double s, double temp, const CubeLUT& lut) {
    // Exposure is in stops: 0.4 gives a factor of 2^0.4, about 1.32.
    const float k = float(std::exp2(ev));
    const float t = float(std::clamp(temp / 250.0, -1.0, 1.0));
    const int n = lut.size;
    const float* cube = lut.entries().data();
    for (std::size_t i = 0; i < image.floatCount(); i += 4) {
        float* p = image.pixels() + i;
        float c[3] = {p[0], p[1], p[2]};
        // As with the later stages that test their value, a setting this close to neutral skips
        // the stage.
        if (std::abs(ev) > 0.0005) {
            for (float& v : c) {
                v *= k;
            }
        }
        float pos[3];
        int lo[3];
        for (int a = 0; a < 3; ++a) {
            pos[a] = std::clamp(c[a], 0.0f, 1.0f) * float(n - 1);
            // Capping at n - 2 keeps lo + 1 inside the cube. With n = 33, an input of 1.0 gives
            // position 32, cell 31 and fraction 1, which lands exactly on the last entry. This
            // needs n to be at least 2.
            lo[a] = std::min(int(pos[a]), n - 2);
            pos[a] -= float(lo[a]);
        }
        for (int ch = 0; ch < 3; ++ch) {
            auto at = [&](int r, int g, int b) {
                // Entries take four floats each, red changing fastest. For n = 33, entry (1, 2, 3)
                // is number 1 + 66 + 3267 = 3334 and starts at float 13336.
                return cube[(std::size_t(r) + std::size_t(g) * n + std::size_t(b) * n * n) * 4 + ch];
            };
            // Trilinear interpolation: four blends along red, then two along green and one along
            // blue. The digits in c00 to c11 are the green and blue offsets, so c10 is the edge at
            // green + 1.
            const float c00 =
                at(lo[0], lo[1], lo[2]) + pos[0] * (at(lo[0] + 1, lo[1], lo[2]) - at(lo[0], lo[1], lo[2]));
            const float c10 = at(lo[0], lo[1] + 1, lo[2]) +
                              pos[0] * (at(lo[0] + 1, lo[1] + 1, lo[2]) - at(lo[0], lo[1] + 1, lo[2]));
            const float c01 = at(lo[0], lo[1], lo[2] + 1) +
                              pos[0] * (at(lo[0] + 1, lo[1], lo[2] + 1) - at(lo[0], lo[1], lo[2] + 1));
            const float c11 =
                at(lo[0], lo[1] + 1, lo[2] + 1) +
                pos[0] * (at(lo[0] + 1, lo[1] + 1, lo[2] + 1) - at(lo[0], lo[1] + 1, lo[2] + 1));
            const float c0 = c00 + pos[1] * (c10 - c00);
            const float c1 = c01 + pos[1] * (c11 - c01);
            p[ch] = c0 + pos[2] * (c1 - c0);
        }
        if (std::abs(temp) > 0.5) {
            // Temperature 60 makes t 0.24, so red is scaled by 1.24 and blue by 0.76; green stays
            // as it is.
            p[0] *= 1 + t;
            p[2] *= 1 - t;
        }
        if (std::abs(f - 1) > 0.0005) {
            for (int ch = 0; ch < 3; ++ch) {
                // Contrast pivots on 0.5: with f = 1.15, 0.5 stays put and 0.8 becomes 0.845.
                // Nothing is clamped, so results may leave 0 to 1.
                p[ch] = p[ch] * float(f) + (1 - float(f)) * 0.5f;
            }
        }
        if (std::abs(s - 1) > 0.0005) {
            // The weights add up to 1, so greys keep their value at any saturation. Luma is taken
            // before the loop because the loop overwrites the channels it is made from.
            const float l = 0.2125f * p[0] + 0.7154f * p[1] + 0.0721f * p[2];
            for (int ch = 0; ch < 3; ++ch) {
                p[ch] = l + float(s) * (p[ch] - l);
            }
        }
    }
}

// Runs on the calling thread with the same source frame, LUT and four grade numbers as
// BM_GradeFrame, whose one-thread figure is the one to compare.
void BM_ReferencePlainGrade(benchmark::State& state) {
    const CubeLUT* lut = real33CubeLUT(state);
    if (!lut) {
        return;
    }
    const FloatImage source = frame720p(false);
    FloatImage work = source;
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(source.pixels(), source.pixels() + source.floatCount(), work.pixels());
        state.ResumeTiming();
        plainGrade(work, 0.4, 1.15, 1.2, 60, *lut);
        benchmark::DoNotOptimize(work.pixels());
    }
}
BENCHMARK(BM_ReferencePlainGrade)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a moving slider costs on a still: QImage in, grade on all cores, QImage out.
void BM_RenderStill(benchmark::State& state) {
    // Only a check that the cube is readable, so that the case is skipped otherwise; the grader is
    // given the path, not this LUT.
    if (!real33CubeLUT(state)) {
        return;
    }
    PreviewGrader grader;
    grader.setLUT(real33Cube());
    grader.sourceImage = frame720p().toQImage();
    for (auto _ : state) {
        auto image = grader.render({0.4, 1.15, 1.2, 60});
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_RenderStill)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // Must be set before QGuiApplication is constructed, which is when Qt picks its platform
    // plugin; offscreen lets the benchmarks run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Qt has already removed the arguments it recognises from argc and argv, and the library now
    // takes its own from what is left.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
