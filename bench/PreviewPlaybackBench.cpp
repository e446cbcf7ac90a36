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
//   bench_preview window CLIP SECONDS LUT [split] [histogram] [profile]
//                                         the same in the program's main window at the size it opens
//                                         with, the clip selected, as a user sees it: the view is the
//                                         preview pane's picture, smaller than 1280 × 720
//   bench_preview compose widget|window|raster LUT [split] [histogram]
//                                         draws one graded 1280 × 720 frame as fast as the GUI allows, in
//                                         a QOpenGLWidget, a QOpenGLWindow, or offscreen and read back into
//                                         a plain widget (as the live view does), and prints frames per
//                                         second; optionally split, and with a histogram taken every frame
#include "App/AppModel.h"
#include "App/LiveGrade.h"
#include "App/LookController.h"
#include "App/PreviewClock.h"
#include "App/PreviewController.h"
#include "Grading/CubeLUT.h"
#include "Grading/PreviewGrader.h"
#include "Player/ClipPreviewPlayer.h"
#include "Views/GradeFilterEngine.h"
#include "Views/GradedPreviewView.h"
#include "Views/MainWindow.h"
#include "Views/PreviewPane.h"
#include "Views/PreviewRenderer.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QOpenGLWindow>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <qcoro/qcorotask.h>

#include <sys/resource.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// CPU seconds of every thread of this process (the GUI, mpv's decoder and the software GL's threads) since
// it started: a load on the machine stretches the wall clock, much less the work a frame takes.
double processCPUSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

PreviewGrade fullGrade(std::optional<CubeLUT> lut) {
    PreviewGrade values;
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

// Plays for `seconds` from where the player is and prints what the view drew against the clip's frames and
// mpv's own counters; then times 20 grade changes while paused, each from the change to the repaint that
// shows it. `start`/`stop` play and pause, `regrade(i)` changes the grade, as the caller's user would.
void measure(QEventLoop& wait, ClipPreviewPlayer& player, VideoFrameView& view, double seconds,
             const PlayOptions& options, const std::function<void()>& start,
             const std::function<void()>& stop, const std::function<void(int)>& regrade) {
    std::int64_t histograms = 0;
    QObject::connect(&view, &VideoFrameView::histogramChanged, &view, [&] { ++histograms; });
    std::int64_t swaps = 0;
    QObject::connect(&view, &VideoFrameView::framePainted, &view, [&] { ++swaps; });
    const bool onCPU = view.path() == PreviewRenderer::Path::cpu;
    // On the CPU path a frame counts once its graded picture reached the view: one that a newer frame
    // replaced before it was graded is dropped there.
    const auto drawnFrames = [&] { return onCPU ? view.shownFrames() : view.presentedFrames(); };
    const auto framesBefore = drawnFrames();
    const auto staleBefore = view.droppedFrames();
    const auto presentedBefore = view.presentedFrames();
    const auto profileBefore = view.profile();
    const auto histogramsBefore = histograms;
    const auto swapsBefore = swaps;
    const auto dropsBefore = player.counter("frame-drop-count").value_or(0);
    const auto decoderDropsBefore = player.counter("decoder-frame-drop-count").value_or(0);
    const auto delayedBefore = player.counter("vo-delayed-frame-count").value_or(0);
    const double startPosition = player.position().value_or(0);
    const double cpuBefore = processCPUSeconds();
    QElapsedTimer clock;
    clock.start();
    start();
    QTimer::singleShot(int(seconds * 1000), &wait, &QEventLoop::quit);
    wait.exec();
    stop();
    const double elapsed = clock.nsecsElapsed() / 1e9;
    const double cpu = processCPUSeconds() - cpuBefore;
    const double played = player.position().value_or(0) - startPosition;
    const auto drawn = drawnFrames() - framesBefore;
    std::printf("path %s: %s\n", onCPU ? "CPU" : "GPU", qPrintable(PreviewRenderer::description()));
    std::printf("view %d x %d points, frame %d x %d, picture %d x %d\n", view.width(), view.height(),
                view.frameSize().width(), view.frameSize().height(), view.pictureRect().width(),
                view.pictureRect().height());
    std::printf("played %.2f s of the clip in %.2f s\n", played, elapsed);
    std::printf("view drew %lld frames = %.1f per second of clip; took %lld from mpv, dropped %lld stale "
                "ones before grading\n",
                (long long)drawn, drawn / played, (long long)(view.presentedFrames() - presentedBefore),
                (long long)(view.droppedFrames() - staleBefore));
    std::printf("mpv frame-drop-count +%lld, decoder-frame-drop-count +%lld, vo-delayed-frame-count +%lld\n",
                (long long)(player.counter("frame-drop-count").value_or(0) - dropsBefore),
                (long long)(player.counter("decoder-frame-drop-count").value_or(0) - decoderDropsBefore),
                (long long)(player.counter("vo-delayed-frame-count").value_or(0) - delayedBefore));
    std::printf("process CPU %.2f s = %.1f ms per frame drawn, %.0f %% of one core\n", cpu,
                cpu * 1000 / std::max<double>(1, double(drawn)), cpu * 100 / elapsed);
    std::printf("view swapped %lld times, made %lld histograms\n", (long long)(swaps - swapsBefore),
                (long long)(histograms - histogramsBefore));
    if (options.profile) {
        const auto& p = view.profile();
        const double frames = std::max<double>(1, double(p.frames - profileBefore.frames));
        const double paints = std::max<double>(1, double(p.paints - profileBefore.paints));
        const double paintMs = (p.renderMs - profileBefore.renderMs) + (p.uploadMs - profileBefore.uploadMs) +
                               (p.histogramMs - profileBefore.histogramMs) +
                               (p.gradeMs - profileBefore.gradeMs);
        if (onCPU) {
            std::printf("per new frame: mpv render %.2f ms on the GUI thread; per picture: the CPU grade "
                        "%.2f ms on its own thread; pictures %.0f in %.2f s\n",
                        (p.renderMs - profileBefore.renderMs) / frames,
                        (p.gradeMs - profileBefore.gradeMs) / paints, paints, elapsed);
        } else {
            std::printf(
                "per new frame: mpv render %.2f ms, upload %.2f ms; per paint: histogram %.2f ms, grade "
                "pass %.2f ms; paints %.0f in %.2f s, %.1f ms a paint in the view's render, %.1f ms a paint "
                "outside it (composition, swap, events)\n",
                (p.renderMs - profileBefore.renderMs) / frames,
                (p.uploadMs - profileBefore.uploadMs) / frames,
                (p.histogramMs - profileBefore.histogramMs) / paints,
                (p.gradeMs - profileBefore.gradeMs) / paints, paints, elapsed, paintMs / paints,
                (elapsed * 1000 - paintMs) / paints);
        }
    }

    std::vector<double> latencies;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer latency;
        bool painted = false;
        const auto connection = QObject::connect(&view, &VideoFrameView::framePainted, &view, [&] {
            if (!painted) {
                painted = true;
                latencies.push_back(latency.nsecsElapsed() / 1e6);
                wait.quit();
            }
        });
        latency.start();
        regrade(i);
        QTimer::singleShot(500, &wait, &QEventLoop::quit);
        wait.exec();
        QObject::disconnect(connection);
    }
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
        std::printf("grade change while paused shows after %.1f ms (median of %zu), 95th percentile %.1f ms, "
                    "at most %.1f ms\n",
                    latencies[latencies.size() / 2], latencies.size(),
                    latencies[std::min(latencies.size() - 1, latencies.size() * 95 / 100)], latencies.back());
    }
}

// Counts the window's update requests: each one composes the whole window and swaps it.
class ComposeCounter : public QObject {
public:
    std::int64_t count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::UpdateRequest) {
            ++count;
        }
        return QObject::eventFilter(watched, event);
    }
};

void settle(QEventLoop& wait, int ms) {
    QTimer::singleShot(ms, &wait, &QEventLoop::quit);
    wait.exec();
}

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
    if (!co_await player.load(QUrl::fromLocalFile(clip))) {
        std::fprintf(stderr, "cannot play %s\n", qPrintable(clip));
        app.exit(1);
        co_return;
    }
    view.setGrade(fullGrade(lut));
    player.seek(0);
    QEventLoop wait;
    settle(wait, 1000);
    measure(
        wait, player, view, seconds, options, [&] { player.play(); }, [&] { player.pause(); },
        [&](int i) {
            auto grade = fullGrade(lut);
            grade.grade.exposure = 0.1 * (i % 5);
            view.setGrade(grade);
        });
    app.exit(0);
}

// The program's own main window at the size it opens with, the clip added and selected, the LUT chosen and
// the grade set through the model as the inspector sets them, played with the window's Play command.
void playInWindow(QApplication& app, const QString& clip, double seconds, const QString& lutPath,
                  PlayOptions options) {
    QTemporaryDir work;
    AppModel model(work.path(), nullptr, {{"ao", "null"}});
    MainWindow window(model);
    window.show();
    QEventLoop wait;
    model.addURLs({QUrl::fromLocalFile(clip)});
    model.look().setLUT(QUrl::fromLocalFile(lutPath));
    QElapsedTimer ready;
    ready.start();
    // Until the clip plays in the view and the LUT is read (each has a notice; a few seconds at most).
    while ((!model.preview().clock().isPlayable() || !model.grader().lut()) && ready.elapsed() < 20000) {
        settle(wait, 50);
    }
    auto* view = window.findChild<GradedPreviewView*>();
    if (view == nullptr || !model.preview().clock().isPlayable() || !model.grader().lut()) {
        std::fprintf(stderr, "the window does not play %s with the LUT\n", qPrintable(clip));
        app.exit(1);
        return;
    }
    const auto values = fullGrade(std::nullopt).grade;
    model.preview().liveGrade().setGrade(values);
    model.preview().showLiveGrade();
    // As the user turns them on: the pane's Split and Histogram commands.
    auto* pane = window.findChild<PreviewPane*>();
    if (options.split && pane != nullptr && !pane->splitAction()->isChecked()) {
        pane->splitAction()->trigger();
    }
    if (options.histogram && pane != nullptr && !pane->histogramAction()->isChecked()) {
        pane->histogramAction()->trigger();
    }
    view->setProfiling(options.profile);
    // Play seeks when the playhead is on the in point, and a seek restarts mpv's counters: start just past
    // it, so that the counters run from before the start.
    model.preview().setPosition(0.1);
    settle(wait, 1500);
    std::printf("main window %d x %d, split %s, histogram %s\n", window.width(), window.height(),
                view->split() ? "on" : "off", view->histogramEnabled() ? "on" : "off");
    ComposeCounter composes;
    window.installEventFilter(&composes);
    window.windowHandle()->installEventFilter(&composes);
    // Paused with nothing changing, nothing should be drawn.
    std::int64_t idleSwaps = 0;
    const auto idleConnection =
        QObject::connect(view, &VideoFrameView::framePainted, view, [&] { ++idleSwaps; });
    settle(wait, 2000);
    QObject::disconnect(idleConnection);
    std::printf("paused 2 s: the window composed %lld times, the view swapped %lld times\n",
                (long long)composes.count, (long long)idleSwaps);
    std::int64_t composesAtStart = 0;
    measure(
        wait, model.preview().player(), *view, seconds, options,
        [&] {
            composesAtStart = composes.count;
            window.playPauseAction()->trigger();
        },
        [&] {
            window.playPauseAction()->trigger();
            std::printf("the window composed %lld times while playing\n",
                        (long long)(composes.count - composesAtStart));
        },
        [&](int i) {
            model.preview().liveGrade().setExposure(0.1 * (i % 5));
            model.preview().showLiveGrade();
        });
    app.exit(0);
}

// OpenGL 3.3 core, as the live view asks for.
QSurfaceFormat coreFormat() {
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    return format;
}

// What each surface draws: one graded test frame, as often as it can.
struct ComposeScene {
    GradeFilterEngine engine;
    QImage frame = testFrame();
    PreviewGrade grade;
    std::optional<double> split;
    bool histogram = false;
    std::int64_t frames = 0;

    // Once the surface's GL context is current.
    void prepare() {
        engine.initialize();
        engine.uploadFrame(frame.constBits(), frame.size(), int(frame.bytesPerLine()));
    }
    // Into the bound framebuffer `framebuffer` of `target` device pixels.
    void draw(QSize target, GLuint framebuffer) {
        if (histogram) {
            engine.histogram(&grade, framebuffer);
        }
        engine.draw(target, &grade, split);
        ++frames;
    }
};

// The same graded draw in the surfaces Qt offers.
class ComposeWindow : public QOpenGLWindow, public ComposeScene {
public:
    void initializeGL() override { prepare(); }
    void paintGL() override {
        draw(QSize(width(), height()) * devicePixelRatio(), defaultFramebufferObject());
        update();
    }
};

class ComposeWidget : public QOpenGLWidget, public ComposeScene {
public:
    ComposeWidget() { setFormat(coreFormat()); }
    void initializeGL() override { prepare(); }
    void paintGL() override {
        draw(QSize(width(), height()) * devicePixelRatioF(), defaultFramebufferObject());
        update();
    }
};

// The grade drawn offscreen and read back into a plain widget: no GL composition of the window.
class ComposeRaster : public QWidget, public ComposeScene {
public:
    QOpenGLContext context;
    QOffscreenSurface surface;
    std::unique_ptr<QOpenGLFramebufferObject> fbo;

    ComposeRaster() {
        setAttribute(Qt::WA_OpaquePaintEvent);
        context.setFormat(coreFormat());
        context.create();
        surface.setFormat(coreFormat());
        surface.create();
        context.makeCurrent(&surface);
        prepare();
    }
    void paintEvent(QPaintEvent*) override {
        context.makeCurrent(&surface);
        const QSize target = QSize(width(), height()) * devicePixelRatioF();
        if (!fbo || fbo->size() != target) {
            fbo = std::make_unique<QOpenGLFramebufferObject>(target);
        }
        fbo->bind();
        draw(target, fbo->handle());
        // In the window's own format, as the live view reads its picture back.
        QImage image(target, QImage::Format_RGB32);
        context.functions()->glReadPixels(0, 0, target.width(), target.height(), GL_BGRA,
                                          GL_UNSIGNED_INT_8_8_8_8_REV, image.bits());
        image = std::move(image).mirrored();
        QPainter(this).drawImage(rect(), image);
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
        QSurfaceFormat format = coreFormat();
        format.setSwapInterval(0);
        surface.setFormat(format);
    }
    surface.grade = fullGrade(std::move(lut));
    surface.resize(1280, 720);
    surface.show();
    double cpuBefore = 0;
    QTimer::singleShot(1000, &app, [&] {
        surface.frames = 0;
        cpuBefore = processCPUSeconds();
    });
    QTimer::singleShot(6000, &app, [&] {
        const double frames = double(std::max<std::int64_t>(1, surface.frames));
        std::printf("%s: %.1f graded 1280 x 720 frames per second (%.2f ms each, %.2f ms of CPU)\n", name,
                    surface.frames / 5.0, 5000.0 / frames, (processCPUSeconds() - cpuBefore) * 1000 / frames);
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
    if (args.size() >= 5 && args[1] == QLatin1String("window")) {
        PlayOptions options;
        options.split = args.contains(QLatin1String("split"));
        options.histogram = args.contains(QLatin1String("histogram"));
        options.profile = args.contains(QLatin1String("profile"));
        QTimer::singleShot(0, &app,
                           [&] { playInWindow(app, args[2], args[3].toDouble(), args[4], options); });
        return QApplication::exec();
    }
    if (args.size() >= 4 && args[1] == QLatin1String("compose")) {
        PlayOptions options;
        options.split = args.contains(QLatin1String("split"));
        options.histogram = args.contains(QLatin1String("histogram"));
        if (args[2] == QLatin1String("window")) {
            return compose<ComposeWindow>(app, "QOpenGLWindow", loadLUT(argv[3]), options);
        }
        if (args[2] == QLatin1String("raster")) {
            return compose<ComposeRaster>(app, "offscreen GL read into a widget", loadLUT(argv[3]), options);
        }
        return compose<ComposeWidget>(app, "QOpenGLWidget", loadLUT(argv[3]), options);
    }
    std::fprintf(stderr,
                 "usage: bench_preview play|window CLIP SECONDS LUT [split] [histogram] [profile] | compose "
                 "widget|window|raster LUT [split] [histogram]\n");
    return 2;
}
