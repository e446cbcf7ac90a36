#pragma once

#include "App/PreviewGrade.h"
#include "Grading/GradeDefinition.h"
#include "Grading/RGBHistogram.h"

#include <QByteArray>
#include <QOpenGLExtraFunctions>
#include <QRect>
#include <QSize>
#include <QVector2D>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class QOpenGLShaderProgram;

// The live view's grade on the GPU: one frame texture, the LUT as a 3D texture, and a shader that does the
// grade maths of the CPU grade with one cube look-up and one matrix per pixel. Every call needs the GL
// context it was initialised in to be current.
class GradeFilterEngine : protected QOpenGLExtraFunctions {
public:
    GradeFilterEngine();
    ~GradeFilterEngine();
    GradeFilterEngine(const GradeFilterEngine&) = delete;
    GradeFilterEngine& operator=(const GradeFilterEngine&) = delete;

    // False (with one log line) when the shaders do not build in this context.
    bool initialize();
    // Frees the GL objects; the next use needs initialize() again.
    void release();
    bool isInitialized() const { return programs_[0][0][0] != nullptr; }

    // Takes a frame of 4-byte RGB pixels (the fourth byte is ignored), rows top first, stored turned
    // anticlockwise by `clockwiseRotation` degrees (a multiple of 90): it is drawn turned upright.
    void uploadFrame(const uchar* pixels, QSize size, int bytesPerLine, int clockwiseRotation = 0);
    void clearFrame() { frameSize_ = {}; }
    // The export's frame, drawn left of a split's divider in place of the original; none clears it.
    void setProof(const QImage* proof);
    bool hasProof() const { return hasProof_; }
    // The frame graded with `grade`, read back at its own size (rows top first). Leaves `drawFramebuffer`
    // bound.
    std::optional<QImage> gradedFrame(const PreviewGrade* grade, GLuint drawFramebuffer);
    bool hasFrame() const { return !frameSize_.isEmpty(); }
    // The frame's size as shown, upright.
    QSize frameSize() const { return quarterTurns_ % 2 == 0 ? frameSize_ : frameSize_.transposed(); }

    // Clears the bound framebuffer of `target` device pixels to black and draws the frame fitted and
    // centred in it, graded with `grade` (or as it is without one). With `split` (a share of the
    // picture's width) the part left of it stays ungraded and the divider is drawn, `scale` device pixels
    // per point. Returns false when the grade's LUT could not be put on the GPU: the frame is then drawn
    // ungraded, never with an older LUT.
    bool draw(QSize target, const PreviewGrade* grade, std::optional<double> split = std::nullopt,
              double scale = 1);
    // The histogram of the frame graded with `grade`, taken from a copy at most `histogramWidth` pixels
    // wide; none without a frame. Leaves the framebuffer `drawFramebuffer` bound.
    std::optional<RGBHistogram> histogram(const PreviewGrade* grade, GLuint drawFramebuffer);
    static constexpr int histogramWidth = 256;

    // The frame's rectangle inside the target: as large as fits, aspect kept, centred.
    static QRect fitted(QSize frame, QSize target);

private:
    // A 2D texture sampled linearly and clamped at its edges, as the frame and the proof are drawn.
    GLuint makeSmoothTexture();
    bool prepareLUT(const CubeLUT& lut);
    std::unique_ptr<QOpenGLShaderProgram> buildProgram(bool exported, bool split, bool cube);
    // The build for the export's maths or the preview's, with or without the split and the cube; none when
    // it does not build.
    QOpenGLShaderProgram* program(bool exported, bool split, bool cube);
    void setUniforms(QOpenGLShaderProgram& program, const GradeDefinition::Kernel& kernel);
    // The split's divider, in device pixels of the target.
    struct Divider {
        float x = 0;
        float halfWidth = 1;
        QVector2D grip;
        float gripRadius = 7;
    };
    // Binds the program, textures and uniforms for `grade` (and the divider of a split) and draws the quad
    // into the current viewport.
    bool drawQuad(const PreviewGrade* grade, const Divider* divider = nullptr);

    // The builds of the shader, by [export's maths][split][cube]: the preview's four while initialised,
    // the export's once drawn, none otherwise.
    using Programs = std::array<std::array<std::array<std::unique_ptr<QOpenGLShaderProgram>, 2>, 2>, 2>;
    Programs programs_;
    bool exportBuildFailed_ = false;
    GLuint vertexArray_ = 0;
    GLuint frameTexture_ = 0;
    GLuint cubeTexture_ = 0;
    QSize frameSize_;
    int quarterTurns_ = 0;
    QSize frameTextureSize_;
    GLuint proofTexture_ = 0;
    bool hasProof_ = false;
    // Renders the frame graded into the offscreen target at `size` and reads it back (rows bottom first).
    std::optional<std::vector<uchar>> renderOffscreen(const PreviewGrade* grade, QSize size,
                                                      GLuint drawFramebuffer);
    GLuint reducedFramebuffer_ = 0;
    GLuint reducedTexture_ = 0;
    QSize reducedSize_;
    // The LUT on the GPU, held so that its tables stay alive: a replaced LUT has other tables (even of the
    // same size and contents), and a held one's address cannot be reused by a new one.
    QByteArray uploadedLUTData_;
    int uploadedLUTSize_ = 0;
    bool lutFailed_ = false;
};
