#include "Views/VideoFrameView.h"

#include "Player/ClipPreviewPlayer.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSurfaceFormat>

#include <mpv/render.h>

#include <algorithm>
#include <cmath>

Q_DECLARE_LOGGING_CATEGORY(lcGrade)

namespace {

QSurfaceFormat viewFormat() {
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(0);
    format.setStencilBufferSize(0);
    return format;
}

constexpr std::size_t rowAlignment = 64;

} // namespace

bool VideoFrameView::openGLAvailable() {
    static const bool available = [] {
        // The offscreen platform may hand out a context (through the X display, when one is set), but a
        // QOpenGLWidget on it crashes: there it is stills only.
        if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
            qCWarning(lcGrade) << "no OpenGL on the offscreen platform; clips are shown as stills";
            return false;
        }
        QOpenGLContext context;
        context.setFormat(viewFormat());
        QOffscreenSurface surface;
        surface.setFormat(viewFormat());
        surface.create();
        const bool ok = context.create() && surface.isValid() && context.makeCurrent(&surface) &&
                        context.format().version() >= qMakePair(3, 3);
        if (ok) {
            context.doneCurrent();
        } else {
            qCWarning(lcGrade) << "no OpenGL 3.3 context can be made here; clips are shown as stills";
        }
        return ok;
    }();
    return available;
}

VideoFrameView::VideoFrameView(ClipPreviewPlayer* player, int maxDimension, QWidget* parent)
    : QOpenGLWidget(parent)
    , player_(player)
    , maxDimension_(std::max(16, maxDimension)) {
    setFormat(viewFormat());
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (player_ != nullptr) {
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        attached_ = player_->attachRenderContext(params);
        connect(player_, &ClipPreviewPlayer::frameReady, this, &VideoFrameView::frameReady);
        shownLoadID_ = player_->loadID();
        frameDue_ = player_->hasItem();
    }
}

VideoFrameView::~VideoFrameView() {
    releaseGL();
    if (attached_ && player_ != nullptr) {
        player_->detachRenderContext();
    }
}

void VideoFrameView::releaseGL() {
    if (!engine_.isInitialized() || context() == nullptr) {
        return;
    }
    makeCurrent();
    engine_.release();
    doneCurrent();
}

void VideoFrameView::initializeGL() {
    engine_.initialize();
    // The context can go (the widget moves to another window); the textures go with it.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &VideoFrameView::releaseGL,
            Qt::UniqueConnection);
    frameDue_ = attached_ && player_ != nullptr && player_->hasItem();
}

void VideoFrameView::frameReady() {
    if (!attached_ || player_ == nullptr || player_->renderContext() == nullptr) {
        return;
    }
    const std::uint64_t flags = mpv_render_context_update(player_->renderContext());
    if ((flags & MPV_RENDER_UPDATE_FRAME) != 0 || frameDue_) {
        frameDue_ = true;
        update();
    }
}

bool VideoFrameView::renderFrame() {
    mpv_render_context* render = player_->renderContext();
    const QSize display = player_->displaySize(); // as mpv renders it, before our own turn
    if (render == nullptr || display.isEmpty()) {
        return false;
    }
    const int longest = std::max(display.width(), display.height());
    const double scale = longest > maxDimension_ ? double(maxDimension_) / longest : 1.0;
    int size[2] = {std::max(1, int(std::lround(display.width() * scale))),
                   std::max(1, int(std::lround(display.height() * scale)))};
    std::size_t stride = (std::size_t(size[0]) * 4 + rowAlignment - 1) / rowAlignment * rowAlignment;
    const std::size_t needed = stride * std::size_t(size[1]) + rowAlignment;
    if (needed > bufferBytes_) {
        buffer_.reset(new uchar[needed]);
        bufferBytes_ = needed;
    }
    auto* pixels = reinterpret_cast<uchar*>(
        (reinterpret_cast<std::uintptr_t>(buffer_.get()) + rowAlignment - 1) / rowAlignment * rowAlignment);
    QElapsedTimer timer;
    timer.start();
    char format[] = "rgb0";
    int block = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, size},
        {MPV_RENDER_PARAM_SW_FORMAT, format},
        {MPV_RENDER_PARAM_SW_STRIDE, &stride},
        {MPV_RENDER_PARAM_SW_POINTER, pixels},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (mpv_render_context_render(render, params) < 0) {
        return false;
    }
    QElapsedTimer stage;
    if (profiling_) {
        profile_.renderMs += timer.nsecsElapsed() / 1e6;
        stage.start();
    }
    engine_.uploadFrame(pixels, QSize(size[0], size[1]), int(stride), player_->sourceRotation());
    if (profiling_) {
        glFinishNow();
        profile_.uploadMs += stage.nsecsElapsed() / 1e6;
        ++profile_.frames;
    }
    ++presentedFrames_;
    histogramDue_ = true;
    return true;
}

QRect VideoFrameView::pictureRect() const {
    return GradeFilterEngine::fitted(frameSize(), size());
}

void VideoFrameView::setSplit(std::optional<double> share) {
    if (share) {
        share = std::clamp(*share, 0.0, 1.0);
    }
    if (share != split_) {
        split_ = share;
        update();
    }
}

void VideoFrameView::setProof(std::optional<QImage> proof) {
    proof_ = std::move(proof);
    proofDue_ = true;
    update();
}

void VideoFrameView::compareProof(const std::optional<GradeState::Values>& grade) {
    engine_.setProof(proof_ ? &*proof_ : nullptr);
    if (!proof_ || !engine_.hasFrame()) {
        return;
    }
    const auto graded = engine_.gradedFrame(grade ? &*grade : nullptr, defaultFramebufferObject());
    if (!graded) {
        return;
    }
    emit proofCompared(meanDifference(*graded, *proof_));
}

double VideoFrameView::meanDifference(const QImage& a, const QImage& b) {
    const QImage first = a.convertToFormat(QImage::Format_RGBA8888);
    const QImage second =
        (b.size() == a.size() ? b : b.scaled(a.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation))
            .convertToFormat(QImage::Format_RGBA8888);
    if (first.isNull() || second.isNull()) {
        return 0;
    }
    double sum = 0;
    for (int y = 0; y < first.height(); ++y) {
        const uchar* p = first.constScanLine(y);
        const uchar* q = second.constScanLine(y);
        for (int x = 0; x < first.width() * 4; ++x) {
            if (x % 4 != 3) {
                sum += std::abs(int(p[x]) - int(q[x]));
            }
        }
    }
    return sum / (double(first.width()) * first.height() * 3);
}

void VideoFrameView::setHistogramEnabled(bool on) {
    if (on != histogramEnabled_) {
        histogramEnabled_ = on;
        histogramDue_ = on;
        update();
    }
}

void VideoFrameView::invalidateHistogram() {
    histogramDue_ = true;
}

void VideoFrameView::glFinishNow() {
    context()->functions()->glFinish();
}

void VideoFrameView::paintGL() {
    if (player_ != nullptr && player_->loadID() != shownLoadID_) {
        // Another clip (or none): nothing of the previous one may show. mpv may still hold the previous
        // clip's last frame, so the picture stays black until the player says the new clip's frame is out.
        shownLoadID_ = player_->loadID();
        engine_.clearFrame();
        frameDue_ = true;
    }
    bool rendered = false;
    if (frameDue_ && attached_ && player_ != nullptr && player_->itemFrameShown() &&
        engine_.isInitialized()) {
        rendered = renderFrame();
        frameDue_ = !rendered;
    }
    const std::optional<GradeState::Values> grade = gradeForPaint();
    // A proof that comes before the clip's frame is compared once the frame is there.
    if (proofDue_ && engine_.isInitialized() && (!proof_ || engine_.hasFrame())) {
        proofDue_ = false;
        // The comparison is with the grade, whatever the comparison held shows.
        compareProof(gradeForHistogram());
    }
    QElapsedTimer stage;
    stage.start();
    if (histogramEnabled_ && histogramDue_ && engine_.hasFrame()) {
        // Of the graded picture, whatever the comparison shows.
        const std::optional<GradeState::Values> graded = gradeForHistogram();
        if (auto histogram = engine_.histogram(graded ? &*graded : nullptr, defaultFramebufferObject())) {
            histogramDue_ = false;
            emit histogramChanged(*histogram);
        }
        if (profiling_) {
            profile_.histogramMs += stage.nsecsElapsed() / 1e6;
            stage.restart();
        }
    }
    const double scale = devicePixelRatioF();
    const QSize target(int(std::lround(width() * scale)), int(std::lround(height() * scale)));
    if (!engine_.draw(target, grade ? &*grade : nullptr, grade ? split_ : std::nullopt, scale)) {
        lutFailed();
    }
    if (profiling_) {
        glFinishNow();
        profile_.gradeMs += stage.nsecsElapsed() / 1e6;
        ++profile_.paints;
    }
    if (rendered) {
        mpv_render_context_report_swap(player_->renderContext());
    }
    if (frameSize() != paintedFrameSize_) {
        paintedFrameSize_ = frameSize();
        emit pictureChanged();
    }
}
