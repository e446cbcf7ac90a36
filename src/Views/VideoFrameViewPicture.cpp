#include "Views/VideoFrameView.h"

#include "Player/ClipPreviewPlayer.h"

#include <QElapsedTimer>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>

#include <mpv/render.h>

#include <cstring>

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
