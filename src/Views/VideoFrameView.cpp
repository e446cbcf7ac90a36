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
#include <cstring>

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
    context->setFormat(viewFormat());
    auto surface = std::make_unique<QOffscreenSurface>();
    surface->setFormat(viewFormat());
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

void VideoFrameView::drawPicture() {
    if (grader_ != nullptr) {
        requestPicture();
        return;
    }
    const double scale = devicePixelRatioF();
    const QSize target = renderTarget();
    const bool otherItem = player_ != nullptr && player_->loadID() != shownLoadID_;
    if (!renderDue_ && !otherItem && target == renderedSize_) {
        return;
    }
    if (!makeCurrent()) {
        picture_ = {};
        renderedSize_ = {};
        return;
    }
    renderDue_ = false;
    if (target_ == nullptr || target_->size() != target) {
        target_ = std::make_unique<QOpenGLFramebufferObject>(target);
        // The frame is rendered at the size it is shown: a new size needs it rendered again.
        frameDue_ = frameDue_ || engine_.hasFrame();
    }
    target_->bind();
    if (otherItem) {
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
    const std::optional<PreviewGrade> grade = gradeForPaint();
    // A proof that comes before the clip's frame is compared once the frame is there.
    if (proofDue_ && engine_.isInitialized() && (!proof_ || (engine_.hasFrame() && !frameDue_))) {
        proofDue_ = false;
        // The comparison is with the grade, whatever the comparison held shows.
        compareProof(gradeForHistogram());
    }
    QElapsedTimer stage;
    stage.start();
    if (histogramEnabled_ && histogramDue_ && engine_.hasFrame()) {
        // Of the graded picture, whatever the comparison shows.
        const std::optional<PreviewGrade> graded = gradeForHistogram();
        if (auto histogram = engine_.histogram(graded ? &*graded : nullptr, target_->handle())) {
            histogramDue_ = false;
            emit histogramChanged(*histogram);
        }
        if (profiling_) {
            profile_.histogramMs += stage.nsecsElapsed() / 1e6;
            stage.restart();
        }
    }
    if (!engine_.draw(target, grade ? &*grade : nullptr, grade ? split_ : std::nullopt, scale)) {
        lutFailed();
    }
    // Only the picture is read back: the rest is black, which the paint fills in.
    renderedSize_ = target;
    pictureArea_ = engine_.hasFrame() ? GradeFilterEngine::fitted(engine_.frameSize(), target) : QRect();
    if (pictureArea_.isEmpty()) {
        picture_ = QImage();
    } else {
        const int width = pictureArea_.width();
        const int height = pictureArea_.height();
        readback_.resize(std::size_t(width) * std::size_t(height) * 4);
        auto* gl = context_->functions();
        gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // As 32-bit 0xffRRGGBB words, the raster window's own format: painting them is a plain copy.
        gl->glReadPixels(pictureArea_.x(), target.height() - pictureArea_.y() - height, width, height,
                         GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, readback_.data());
        if (picture_.size() != pictureArea_.size()) {
            picture_ = QImage(pictureArea_.size(), QImage::Format_RGB32);
        }
        // GL's rows run from the bottom.
        for (int y = 0; y < height; ++y) {
            std::memcpy(picture_.scanLine(y), readback_.data() + std::size_t(height - 1 - y) * width * 4,
                        std::size_t(width) * 4);
        }
    }
    picture_.setDevicePixelRatio(scale);
    ++pictureSerial_;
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

void VideoFrameView::requestPicture() {
    const QSize target = renderTarget();
    const bool otherItem = player_ != nullptr && player_->loadID() != shownLoadID_;
    if (!renderDue_ && !otherItem && target == renderedSize_) {
        return;
    }
    renderDue_ = false;
    if (target != renderedSize_) {
        // The frame is rendered at the size it is shown: a new size needs it rendered again.
        frameDue_ = frameDue_ || hasFrame();
    }
    if (otherItem) {
        // As on the GPU path: black until the player says the new clip's frame is out.
        shownLoadID_ = player_->loadID();
        cpuFrame_.reset();
        frameDue_ = true;
    }
    bool rendered = false;
    if (frameDue_ && attached_ && player_ != nullptr && player_->itemFrameShown()) {
        rendered = renderFrame();
        frameDue_ = !rendered;
    }
    renderedSize_ = target;
    if (!cpuFrame_) {
        picture_ = QImage();
        pictureArea_ = QRect();
        update();
    } else {
        CPUFrameGrader::Request request;
        request.frame = cpuFrame_;
        request.grade = gradeForPaint();
        request.split = request.grade ? split_ : std::nullopt;
        request.target = target;
        request.scale = devicePixelRatioF();
        request.newFrame = rendered;
        request.loadID = shownLoadID_;
        request.proof = sharedProof_;
        if (histogramEnabled_ && histogramDue_) {
            histogramDue_ = false;
            request.histogram = true;
            // Of the graded picture, whatever the comparison shows.
            request.histogramGrade = gradeForHistogram();
        }
        // A proof that comes before the clip's frame is compared once the frame is there.
        if (proofDue_ && (!proof_ || !frameDue_)) {
            proofDue_ = false;
            request.compareProof = proof_.has_value();
            request.proofGrade = gradeForHistogram();
        }
        grader_->submit(std::move(request));
    }
    if (rendered) {
        mpv_render_context_report_swap(player_->renderContext());
    }
    if (frameSize() != paintedFrameSize_) {
        paintedFrameSize_ = frameSize();
        emit pictureChanged();
    }
}

void VideoFrameView::takeGradedPicture() {
    auto result = grader_->takeResult();
    if (!result) {
        return;
    }
    // A picture of the previous clip must not come up once the view went black for the next one.
    if (!cpuFrame_ || result->loadID != shownLoadID_) {
        return;
    }
    picture_ = std::move(result->picture);
    pictureArea_ = result->area;
    ++pictureSerial_;
    if (result->newFrame) {
        ++shownFrames_;
    }
    if (profiling_) {
        profile_.gradeMs += result->gradeMs;
        ++profile_.paints;
    }
    if (result->histogram) {
        emit histogramChanged(*result->histogram);
    }
    if (result->proofDifference) {
        emit proofCompared(*result->proofDifference, result->proofPercentile99);
    }
    update();
}
