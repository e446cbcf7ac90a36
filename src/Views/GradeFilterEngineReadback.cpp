/*
 * Draws the graded frame into an offscreen texture and reads its pixels back, reduced for a
 * histogram or at full size for an image. Both public calls want an initialised engine and a
 * frame, then go through renderOffscreen. They share one framebuffer and texture, so alternating
 * between two sizes allocates the storage again each time.
 */
#include "Views/GradeFilterEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

std::optional<std::vector<uchar>> GradeFilterEngine::renderOffscreen(const PreviewGrade* grade, QSize size,
                                                                     GLuint drawFramebuffer) {
    if (reducedFramebuffer_ == 0) {
        glGenFramebuffers(1, &reducedFramebuffer_);
        glGenTextures(1, &reducedTexture_);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, reducedFramebuffer_);
    if (size != reducedSize_) {
        glBindTexture(GL_TEXTURE_2D, reducedTexture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.width(), size.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, reducedTexture_, 0);
        reducedSize_ = size;
    }
    std::optional<std::vector<uchar>> result;
    // An incomplete framebuffer leaves the result empty, yet the caller's framebuffer is still
    // bound again below.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        // Scissoring or blending left on by other drawing would crop the picture or mix it with
        // the texture's old contents.
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        glViewport(0, 0, size.width(), size.height());
        drawQuad(grade);
        result.emplace(std::size_t(size.width()) * std::size_t(size.height()) * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE, result->data());
    }
    glBindFramebuffer(GL_FRAMEBUFFER, drawFramebuffer);
    return result;
}

std::optional<RGBHistogram> GradeFilterEngine::histogram(const PreviewGrade* grade, GLuint drawFramebuffer) {
    if (!isInitialized() || !hasFrame()) {
        return std::nullopt;
    }
    const QSize shown = frameSize();
    // A 1280 × 720 frame becomes 256 × 144. A 4000 × 5 one would round to height 0, hence the
    // minimum of 1.
    const QSize reduced =
        shown.width() <= histogramWidth
            ? shown
            : QSize(histogramWidth,
                    std::max(1, int(std::lround(double(shown.height()) * histogramWidth / shown.width()))));
    const auto pixels = renderOffscreen(grade, reduced, drawFramebuffer);
    if (!pixels) {
        return std::nullopt;
    }
    // The rows are still bottom first; counting values does not depend on their order.
    return RGBHistogram::ofRGBA(pixels->data(), reduced.width(), reduced.height(), reduced.width() * 4);
}

std::optional<QImage> GradeFilterEngine::gradedFrame(const PreviewGrade* grade, GLuint drawFramebuffer) {
    if (!isInitialized() || !hasFrame()) {
        return std::nullopt;
    }
    const QSize size = frameSize();
    const auto pixels = renderOffscreen(grade, size, drawFramebuffer);
    if (!pixels) {
        return std::nullopt;
    }
    QImage image(size, QImage::Format_RGBA8888);
    for (int y = 0; y < size.height(); ++y) {
        std::memcpy(image.scanLine(y), pixels->data() + std::size_t(size.height() - 1 - y) * size.width() * 4,
                    std::size_t(size.width()) * 4);
    }
    return image;
}
