#include "Views/VideoFrameView.h"

#include <array>

#include "Player/ClipPreviewPlayer.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QPaintEvent>
#include <QPainter>
#include <QSurfaceFormat>

#include <mpv/render.h>

#include <algorithm>
#include <cmath>

Q_DECLARE_LOGGING_CATEGORY(lcGrade)

namespace {

constexpr std::size_t rowAlignment = 64;

} // namespace

bool VideoFrameView::openGLAvailable() {
    return PreviewRenderer::glRenderer().has_value();
}

bool VideoFrameView::canShowFrames() {
    // The offscreen platform is the tests' and the headless runs': nothing there is watched playing.
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        return false;
    }
    return openGLAvailable() || PreviewRenderer::path() == PreviewRenderer::Path::cpu;
}

VideoFrameView::VideoFrameView(ClipPreviewPlayer* player, int maxDimension, QWidget* parent,
                               std::optional<PreviewRenderer::Path> path)
    : QWidget(parent)
    , player_(player)
    , path_(path.value_or(PreviewRenderer::path()))
    , maxDimension_(std::max(16, maxDimension)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (path_ == PreviewRenderer::Path::cpu) {
        grader_ = std::make_unique<CPUFrameGrader>();
        connect(grader_.get(), &CPUFrameGrader::resultReady, this, &VideoFrameView::takeGradedPicture,
                Qt::QueuedConnection);
    }
    if (player_ != nullptr) {
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        attached_ = player_->attachRenderContext(params);
        connect(player_, &ClipPreviewPlayer::frameReady, this, &VideoFrameView::frameReady);
        // Black at once: the previous clip's picture must not stay up until the new clip's first frame.
        connect(player_, &ClipPreviewPlayer::itemChanged, this, &VideoFrameView::scheduleRender);
        shownLoadID_ = player_->loadID();
        frameDue_ = player_->hasItem();
    }
}

VideoFrameView::~VideoFrameView() {
    // The grading thread ends before the frames it may be reading go.
    grader_.reset();
    releaseGL();
    if (attached_ && player_ != nullptr) {
        player_->detachRenderContext();
    }
}

void VideoFrameView::releaseGL() {
    if (context_ == nullptr || !context_->makeCurrent(surface_.get())) {
        return;
    }
    engine_.release();
    target_.reset();
    context_->doneCurrent();
}

bool VideoFrameView::makeCurrent() {
    if (glFailed_) {
        return false;
    }
    if (context_ != nullptr) {
        return context_->makeCurrent(surface_.get());
    }
    glFailed_ = true;
    if (!openGLAvailable()) {
        return false;
    }
    auto context = std::make_unique<QOpenGLContext>();
    context->setFormat(PreviewRenderer::surfaceFormat());
    auto surface = std::make_unique<QOffscreenSurface>();
    surface->setFormat(PreviewRenderer::surfaceFormat());
    surface->create();
    if (!context->create() || !surface->isValid() || !context->makeCurrent(surface.get())) {
        qCWarning(lcGrade) << "the view's OpenGL context cannot be made; it stays black";
        return false;
    }
    context_ = std::move(context);
    surface_ = std::move(surface);
    glFailed_ = false;
    engine_.initialize();
    frameDue_ = attached_ && player_ != nullptr && player_->hasItem();
    return true;
}

void VideoFrameView::frameReady() {
    if (!attached_ || player_ == nullptr || player_->renderContext() == nullptr) {
        return;
    }
    const std::uint64_t flags = mpv_render_context_update(player_->renderContext());
    if ((flags & MPV_RENDER_UPDATE_FRAME) != 0 || frameDue_) {
        frameDue_ = true;
        if (grader_ != nullptr && isVisible()) {
            // Taken at once: mpv counts a frame as dropped when the next one is due before it was taken,
            // and the grade that follows runs off this thread.
            renderDue_ = true;
            requestPicture();
        } else {
            scheduleRender();
        }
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
    // No larger than the picture it becomes: mpv's scaler makes the shown size in the same pass as its
    // conversion, which costs less than converting at full size and drawing the frame smaller (and
    // looks better than the GL's linear filter shrinking it).
    const bool turned = player_->sourceRotation() % 180 != 0;
    const QSize upright = turned ? display.transposed() : display;
    const QSize shown = GradeFilterEngine::fitted(upright, renderTarget()).size();
    // Against the export's proof the frame keeps the proof's scale, so that only the grades differ.
    if (!proof_ && shown.width() < (turned ? size[1] : size[0])) {
        size[0] = turned ? shown.height() : shown.width();
        size[1] = turned ? shown.width() : shown.height();
    }
    std::size_t stride = (std::size_t(size[0]) * 4 + rowAlignment - 1) / rowAlignment * rowAlignment;
    uchar* pixels = nullptr;
    std::shared_ptr<CPUFrameGrader::Frame> frame;
    if (grader_ != nullptr) {
        // A buffer of its own per frame: the one before may still be being graded.
        frame = grader_->frameBuffer(QSize(size[0], size[1]), stride);
        pixels = frame->pixels();
    } else {
        const std::size_t needed = stride * std::size_t(size[1]) + rowAlignment;
        if (needed > bufferBytes_) {
            buffer_.reset(new uchar[needed]);
            bufferBytes_ = needed;
        }
        pixels =
            reinterpret_cast<uchar*>((reinterpret_cast<std::uintptr_t>(buffer_.get()) + rowAlignment - 1) /
                                     rowAlignment * rowAlignment);
    }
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
    if (frame) {
        frame->rotation = player_->sourceRotation();
        cpuFrame_ = std::move(frame);
    } else {
        engine_.uploadFrame(pixels, QSize(size[0], size[1]), int(stride), player_->sourceRotation());
    }
    if (profiling_ && grader_ != nullptr) {
        ++profile_.frames;
    } else if (profiling_) {
        glFinishNow();
        profile_.uploadMs += stage.nsecsElapsed() / 1e6;
        ++profile_.frames;
    }
    ++presentedFrames_;
    histogramDue_ = true;
    return true;
}

QSize VideoFrameView::frameSize() const {
    if (grader_ != nullptr) {
        return cpuFrame_ ? cpuFrame_->uprightSize() : QSize();
    }
    return engine_.frameSize();
}

bool VideoFrameView::hasFrame() const {
    return grader_ != nullptr ? cpuFrame_ != nullptr : engine_.hasFrame();
}

std::int64_t VideoFrameView::droppedFrames() const {
    return grader_ != nullptr ? grader_->droppedFrames() : 0;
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
        scheduleRender();
    }
}

void VideoFrameView::setProof(std::optional<QImage> proof) {
    // With a proof or without one the frame is rendered at another size.
    frameDue_ = frameDue_ || (proof.has_value() != proof_.has_value() && hasFrame());
    proof_ = std::move(proof);
    sharedProof_ = proof_ ? std::make_shared<const QImage>(*proof_) : nullptr;
    proofDue_ = true;
    scheduleRender();
}

void VideoFrameView::compareProof(const std::optional<PreviewGrade>& grade) {
    engine_.setProof(proof_ ? &*proof_ : nullptr);
    if (!proof_ || !engine_.hasFrame()) {
        return;
    }
    const auto graded = engine_.gradedFrame(grade ? &*grade : nullptr, target_->handle());
    if (!graded) {
        return;
    }
    const Difference d = difference(*graded, *proof_);
    emit proofCompared(d.mean, d.percentile99);
}

VideoFrameView::Difference VideoFrameView::difference(const QImage& a, const QImage& b) {
    const QImage first = a.convertToFormat(QImage::Format_RGBA8888);
    const QImage second =
        (b.size() == a.size() ? b : b.scaled(a.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation))
            .convertToFormat(QImage::Format_RGBA8888);
    if (first.isNull() || second.isNull()) {
        return {};
    }
    std::array<qint64, 256> counts{};
    for (int y = 0; y < first.height(); ++y) {
        const uchar* p = first.constScanLine(y);
        const uchar* q = second.constScanLine(y);
        for (int x = 0; x < first.width() * 4; ++x) {
            if (x % 4 != 3) {
                ++counts[std::size_t(std::abs(int(p[x]) - int(q[x])))];
            }
        }
    }
    const qint64 values = qint64(first.width()) * first.height() * 3;
    Difference d;
    double sum = 0;
    qint64 below = 0;
    d.percentile99 = -1;
    for (int v = 0; v < 256; ++v) {
        sum += double(v) * double(counts[std::size_t(v)]);
        below += counts[std::size_t(v)];
        if (d.percentile99 < 0 && below * 100 >= values * 99) {
            d.percentile99 = v;
        }
    }
    d.mean = sum / double(values);
    return d;
}

void VideoFrameView::setHistogramEnabled(bool on) {
    if (on != histogramEnabled_) {
        histogramEnabled_ = on;
        histogramDue_ = on;
        scheduleRender();
    }
}

void VideoFrameView::invalidateHistogram() {
    histogramDue_ = true;
}

void VideoFrameView::scheduleRender() {
    renderDue_ = true;
    if (renderPosted_) {
        return;
    }
    // Drawn before the paint, once for everything that came in the meantime: what the render emits (the
    // histogram) then repaints in the same composition of the window as the picture, not in one of its own.
    renderPosted_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            renderPosted_ = false;
            if (isVisible()) {
                drawPicture();
            }
            // The CPU path's picture comes later, with its own update.
            if (grader_ == nullptr) {
                update();
            }
        },
        Qt::QueuedConnection);
}

void VideoFrameView::glFinishNow() {
    context_->functions()->glFinish();
}

QImage VideoFrameView::grabFramebuffer() {
    drawPicture();
    if (grader_ != nullptr) {
        grader_->waitUntilIdle();
        takeGradedPicture();
    }
    if ((grader_ == nullptr && glFailed_) || renderedSize_.isEmpty()) {
        return {};
    }
    QImage whole(renderedSize_, QImage::Format_RGB32);
    whole.fill(Qt::black);
    if (!picture_.isNull()) {
        QImage unscaled = picture_;
        unscaled.setDevicePixelRatio(1);
        QPainter(&whole).drawImage(pictureArea_.topLeft(), unscaled);
    }
    return whole;
}

void VideoFrameView::paintEvent(QPaintEvent* event) {
    drawPicture();
    QPainter painter(this);
    if (picture_.isNull()) {
        painter.fillRect(event->rect(), Qt::black);
        return;
    }
    const double scale = devicePixelRatioF();
    const QRectF area(QPointF(pictureArea_.topLeft()) / scale, QSizeF(pictureArea_.size()) / scale);
    // Black around the picture, in the picture's own device pixels: at two device pixels a point its
    // edge may fall inside a point, and a strip rounded to whole points would leave that column unpainted.
    const QRectF whole(rect());
    painter.fillRect(QRectF(whole.left(), whole.top(), whole.width(), area.top() - whole.top()), Qt::black);
    painter.fillRect(QRectF(whole.left(), area.bottom(), whole.width(), whole.bottom() - area.bottom()),
                     Qt::black);
    painter.fillRect(QRectF(whole.left(), area.top(), area.left() - whole.left(), area.height()), Qt::black);
    painter.fillRect(QRectF(area.right(), area.top(), whole.right() - area.right(), area.height()),
                     Qt::black);
    // The picture itself at one device pixel per pixel.
    painter.drawImage(area.topLeft(), picture_);
    if (paintedPicture_ != pictureSerial_) {
        paintedPicture_ = pictureSerial_;
        emit framePainted();
    }
}

QSize VideoFrameView::renderTarget() const {
    const double scale = devicePixelRatioF();
    return QSize(std::max(1, int(std::lround(width() * scale))),
                 std::max(1, int(std::lround(height() * scale))));
}
