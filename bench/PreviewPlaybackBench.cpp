// Live preview figures, as a user sees them: run under Xvfb (Mesa's software GL), optionally restricted
// to a few cores.
//
//   bench_preview play CLIP SECONDS LUT [split] [histogram] [profile]
//                                         plays the clip graded (every stage and the LUT) in a 1280 × 720
//                                         view and prints the frames the view drew against the clip's
//                                         frames, mpv's own drop counters, and the grade-change latency
//                                         while paused; optionally with the split comparison and the
//                                         histogram on, or with each stage's time measured (which waits
//                                         for the GL after each stage, so it runs slower)
//   bench_preview compose widget|window LUT [split] [histogram]
//                                         draws one graded 1280 × 720 frame as fast as the GUI allows, in
//                                         a QOpenGLWidget or a QOpenGLWindow, and prints frames per second;
//                                         optionally split, and with a histogram taken every frame
#include "Grading/CubeLUT.h"
#include "Player/ClipPreviewPlayer.h"
#include "Views/GradeFilterEngine.h"
#include "Views/GradedPreviewView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QOpenGLWindow>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <vector>

namespace {

GradeState::Values fullGrade(std::optional<CubeLUT> lut) {
    GradeState::Values values;
    values.grade.exposure = 0.4;
    values.grade.contrast = 1.2;
    values.grade.saturation = 1.3;
    values.grade.temperature = 40;
    values.lut = std::move(lut);
    return values;
}

std::optional<CubeLUT> loadLUT(const char* path) {
    auto result = CubeLUT::load(QString::fromLocal8Bit(path));
    if (auto* lut = std::get_if<CubeLUT>(&result)) {
        return *lut;
    }
    std::fprintf(stderr, "cannot read the LUT %s\n", path);
    return std::nullopt;
}

QImage testFrame() {
    QImage image(1280, 720, QImage::Format_RGBA8888);
    for (int y = 0; y < image.height(); ++y) {
        auto* p = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x, p += 4) {
            p[0] = uchar(x * 255 / 1279);
            p[1] = uchar(y * 255 / 719);
            p[2] = uchar((x + y) % 256);
            p[3] = 255;
        }
    }
    return image;
}

struct PlayOptions {
    bool split = false;
    bool histogram = false;
    bool profile = false;
};

QCoro::Task<void> play(QApplication& app, const QString& clip, double seconds, std::optional<CubeLUT> lut,
                       PlayOptions options) {
    ClipPreviewPlayer player(true, nullptr, {{"ao", "null"}});
    GradedPreviewView view(&player);
    view.resize(1280, 720);
    view.show();
    if (options.split) {
        view.setSplit(0.5);
    }
    view.setHistogramEnabled(options.histogram);
    view.setProfiling(options.profile);
    std::int64_t histograms = 0;
    QObject::connect(&view, &VideoFrameView::histogramChanged, &view, [&] { ++histograms; });
    std::int64_t swaps = 0;
    QObject::connect(&view, &QOpenGLWidget::frameSwapped, &view, [&] { ++swaps; });
    if (!co_await player.load(QUrl::fromLocalFile(clip))) {
        std::fprintf(stderr, "cannot play %s\n", qPrintable(clip));
        app.exit(1);
        co_return;
    }
    player.setGrade(fullGrade(lut));
    player.seek(0);
    QEventLoop wait;
    QTimer::singleShot(1000, &wait, &QEventLoop::quit);
    wait.exec();

    const auto framesBefore = view.presentedFrames();
    const auto profileBefore = view.profile();
    const auto histogramsBefore = histograms;
    const auto swapsBefore = swaps;
    const auto dropsBefore = player.counter("frame-drop-count").value_or(0);
    const auto decoderDropsBefore = player.counter("decoder-frame-drop-count").value_or(0);
    const auto delayedBefore = player.counter("vo-delayed-frame-count").value_or(0);
    const double start = player.position().value_or(0);
    QElapsedTimer clock;
    clock.start();
    player.play();
    QTimer::singleShot(int(seconds * 1000), &wait, &QEventLoop::quit);
    wait.exec();
    player.pause();
    const double elapsed = clock.nsecsElapsed() / 1e9;
    const double played = player.position().value_or(0) - start;
    const auto drawn = view.presentedFrames() - framesBefore;
    std::printf("played %.2f s of the clip in %.2f s\n", played, elapsed);
    std::printf("view drew %lld frames = %.1f per second of clip\n", (long long)drawn, drawn / played);
    std::printf("mpv frame-drop-count +%lld, decoder-frame-drop-count +%lld, vo-delayed-frame-count +%lld\n",
                (long long)(player.counter("frame-drop-count").value_or(0) - dropsBefore),
                (long long)(player.counter("decoder-frame-drop-count").value_or(0) - decoderDropsBefore),
                (long long)(player.counter("vo-delayed-frame-count").value_or(0) - delayedBefore));
    std::printf("view swapped %lld times, made %lld histograms\n", (long long)(swaps - swapsBefore),
                (long long)(histograms - histogramsBefore));
    if (options.profile) {
        const auto& p = view.profile();
        const double frames = std::max<double>(1, double(p.frames - profileBefore.frames));
        const double paints = std::max<double>(1, double(p.paints - profileBefore.paints));
        const double paintMs = (p.renderMs - profileBefore.renderMs) + (p.uploadMs - profileBefore.uploadMs) +
                               (p.histogramMs - profileBefore.histogramMs) +
                               (p.gradeMs - profileBefore.gradeMs);
        std::printf("per new frame: mpv render %.2f ms, upload %.2f ms; per paint: histogram %.2f ms, grade "
                    "pass %.2f ms; paints %.0f in %.2f s, %.1f ms a paint inside paintGL, %.1f ms a paint "
                    "outside it (composition, swap, events)\n",
                    (p.renderMs - profileBefore.renderMs) / frames,
                    (p.uploadMs - profileBefore.uploadMs) / frames,
                    (p.histogramMs - profileBefore.histogramMs) / paints,
                    (p.gradeMs - profileBefore.gradeMs) / paints, paints, elapsed, paintMs / paints,
                    (elapsed * 1000 - paintMs) / paints);
    }

    // A grade change while paused: time from the change to the repaint that shows it.
    std::vector<double> latencies;
    for (int i = 0; i < 20; ++i) {
        auto grade = fullGrade(lut);
        grade.grade.exposure = 0.1 * (i % 5);
        QElapsedTimer latency;
        bool painted = false;
        const auto connection = QObject::connect(&view, &QOpenGLWidget::frameSwapped, &view, [&] {
            if (!painted) {
                painted = true;
                latencies.push_back(latency.nsecsElapsed() / 1e6);
                wait.quit();
            }
        });
        latency.start();
        player.setGrade(grade);
        QTimer::singleShot(500, &wait, &QEventLoop::quit);
        wait.exec();
        QObject::disconnect(connection);
    }
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
        std::printf("grade change while paused shows after %.1f ms (median of %zu), at most %.1f ms\n",
                    latencies[latencies.size() / 2], latencies.size(), latencies.back());
    }
    app.exit(0);
}

// The same graded draw in the two surfaces Qt offers.
class ComposeWindow : public QOpenGLWindow {
public:
    GradeFilterEngine engine;
    QImage frame = testFrame();
    GradeState::Values grade;
    std::optional<double> split;
    bool histogram = false;
    std::int64_t frames = 0;

    void initializeGL() override {
        engine.initialize();
        engine.uploadFrame(frame.constBits(), frame.size(), int(frame.bytesPerLine()));
    }
    void paintGL() override {
        if (histogram) {
            engine.histogram(&grade, defaultFramebufferObject());
        }
        engine.draw(QSize(width(), height()) * devicePixelRatio(), &grade, split);
        ++frames;
        update();
    }
};

class ComposeWidget : public QOpenGLWidget {
public:
    GradeFilterEngine engine;
    QImage frame = testFrame();
    GradeState::Values grade;
    std::optional<double> split;
    bool histogram = false;
    std::int64_t frames = 0;

    ComposeWidget() {
        QSurfaceFormat format;
        format.setVersion(3, 3);
        format.setProfile(QSurfaceFormat::CoreProfile);
        setFormat(format);
    }
    void initializeGL() override {
        engine.initialize();
        engine.uploadFrame(frame.constBits(), frame.size(), int(frame.bytesPerLine()));
    }
    void paintGL() override {
        if (histogram) {
            engine.histogram(&grade, defaultFramebufferObject());
        }
        engine.draw(QSize(width(), height()) * devicePixelRatioF(), &grade, split);
        ++frames;
        update();
    }
};

template <typename Surface>
int compose(QApplication& app, const char* name, std::optional<CubeLUT> lut, const PlayOptions& options) {
    Surface surface;
    if (options.split) {
        surface.split = 0.5;
    }
    surface.histogram = options.histogram;
    if constexpr (std::is_base_of_v<QOpenGLWindow, Surface>) {
        QSurfaceFormat format;
        format.setVersion(3, 3);
        format.setProfile(QSurfaceFormat::CoreProfile);
        format.setSwapInterval(0);
        surface.setFormat(format);
    }
    surface.grade = fullGrade(std::move(lut));
    surface.resize(1280, 720);
    surface.show();
    QTimer::singleShot(1000, &app, [&] { surface.frames = 0; });
    QTimer::singleShot(6000, &app, [&] {
        std::printf("%s: %.1f graded 1280 x 720 frames per second (%.2f ms each)\n", name,
                    surface.frames / 5.0, 5000.0 / std::max<std::int64_t>(1, surface.frames));
        app.quit();
    });
    return QApplication::exec();
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const QStringList args = QApplication::arguments();
    if (args.size() >= 5 && args[1] == QLatin1String("play")) {
        PlayOptions options;
        options.split = args.contains(QLatin1String("split"));
        options.histogram = args.contains(QLatin1String("histogram"));
        options.profile = args.contains(QLatin1String("profile"));
        auto task = play(app, args[2], args[3].toDouble(), loadLUT(argv[4]), options);
        return QApplication::exec();
    }
    if (args.size() >= 4 && args[1] == QLatin1String("compose")) {
        PlayOptions options;
        options.split = args.contains(QLatin1String("split"));
        options.histogram = args.contains(QLatin1String("histogram"));
        if (args[2] == QLatin1String("window")) {
            return compose<ComposeWindow>(app, "QOpenGLWindow", loadLUT(argv[3]), options);
        }
        return compose<ComposeWidget>(app, "QOpenGLWidget", loadLUT(argv[3]), options);
    }
    std::fprintf(stderr, "usage: bench_preview play CLIP SECONDS LUT [split] [histogram] [profile] | compose "
                         "widget|window LUT [split] [histogram]\n");
    return 2;
}
