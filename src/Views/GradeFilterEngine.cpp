/*
 * Draws a frame with OpenGL through a grading shader, whole or split by a divider with the
 * original or a proof picture on the left. After initialize, uploadFrame fills the frame texture;
 * draw then fits the picture into the target and calls drawQuad once, or once per region of a
 * split. drawQuad uploads a changed LUT, picks the shader build and sets its uniforms. Textures
 * and programs belong to one GL context, which has to be current for these calls and for release.
 */
#include "Views/GradeFilterEngine.h"

#include "Grading/CubeLUT.h"
#include "Grading/GradeDefinition.h"

#include <QFile>
#include <QGenericMatrix>
#include <QLoggingCategory>
#include <QOpenGLShaderProgram>
#include <QVector2D>
#include <QVector3D>

#include <algorithm>
#include <array>
#include <cmath>

Q_LOGGING_CATEGORY(lcGrade, "loomcut.preview")

namespace {

// Reads from the program's Qt resources; a file that does not open gives an empty source rather
// than an error.
QByteArray shaderSource(const QString& name) {
    QFile file(QStringLiteral(":/shaders/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

GradeFilterEngine::GradeFilterEngine() = default;

GradeFilterEngine::~GradeFilterEngine() = default;

// Makes a variant by inserting defines into the one fragment source. Each goes right after the
// first line, so the last inserted stands first, which does not matter for independent switches.
// Returns null when compiling or linking fails.
std::unique_ptr<QOpenGLShaderProgram> GradeFilterEngine::buildProgram(bool exported, bool split, bool cube) {
    QByteArray fragment = shaderSource(QStringLiteral("grade.frag"));
    // After the #version line, which must come first.
    if (exported) {
        fragment.insert(fragment.indexOf('\n') + 1, "#define EXPORT\n");
    }
    if (split) {
        fragment.insert(fragment.indexOf('\n') + 1, "#define SPLIT\n");
    }
    if (cube) {
        fragment.insert(fragment.indexOf('\n') + 1, "#define CUBE\n");
    }
    auto program = std::make_unique<QOpenGLShaderProgram>();
    if (!program->addShaderFromSourceCode(QOpenGLShader::Vertex,
                                          shaderSource(QStringLiteral("frame.vert"))) ||
        !program->addShaderFromSourceCode(QOpenGLShader::Fragment, fragment) || !program->link()) {
        qCWarning(lcGrade) << "the preview shader does not build; clips are shown as stills:"
                           << program->log();
        return nullptr;
    }
    return program;
}

bool GradeFilterEngine::initialize() {
    if (isInitialized()) {
        return true;
    }
    // Resolves the GL functions; no gl call of this class may come before it.
    initializeOpenGLFunctions();
    // Four builds of the shader, with and without the split and the cube: a software GL pays for every
    // pixel's split texture read, divider and cube look-up even where a uniform would switch them off.
    // The export's maths are built when first drawn: most sessions never show them.
    Programs programs;
    for (int split = 0; split < 2; ++split) {
        for (int cube = 0; cube < 2; ++cube) {
            programs[0][split][cube] = buildProgram(false, split == 1, cube == 1);
            if (!programs[0][split][cube]) {
                return false;
            }
        }
    }
    // Stored only once all four are built: a failure above leaves programs_ as it was and no
    // texture or vertex array to free.
    programs_ = std::move(programs);
    // A core profile refuses to draw without a bound vertex array object.
    glGenVertexArrays(1, &vertexArray_);
    frameTexture_ = makeSmoothTexture();
    return true;
}

// The minifying filter has to be set: GL's default expects mipmaps, and without them the texture
// would count as incomplete. Clamping keeps the picture's edges from blending with the opposite
// side.
GLuint GradeFilterEngine::makeSmoothTexture() {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

// Needs the context that made the objects to be current, since their names mean nothing in another
// one.
void GradeFilterEngine::release() {
    if (!isInitialized()) {
        return;
    }
    glDeleteVertexArrays(1, &vertexArray_);
    glDeleteTextures(1, &frameTexture_);
    if (cubeTexture_ != 0) {
        glDeleteTextures(1, &cubeTexture_);
    }
    if (proofTexture_ != 0) {
        glDeleteTextures(1, &proofTexture_);
        proofTexture_ = 0;
        hasProof_ = false;
    }
    if (reducedFramebuffer_ != 0) {
        glDeleteFramebuffers(1, &reducedFramebuffer_);
        glDeleteTextures(1, &reducedTexture_);
    }
    vertexArray_ = frameTexture_ = cubeTexture_ = reducedFramebuffer_ = reducedTexture_ = 0;
    reducedSize_ = {};
    programs_ = {};
    // Allows the export's shader to be tried again after the next initialize.
    exportBuildFailed_ = false;
    // Forgetting the sizes makes the next uploadFrame allocate storage in the new texture instead
    // of writing into storage that is gone.
    frameSize_ = frameTextureSize_ = {};
    uploadedLUTData_.clear();
    uploadedLUTSize_ = 0;
}

// Takes four bytes per pixel; row padding is allowed in whole pixels. A width of 1918 with 7680
// bytes per line gives a row length of 1920. Input that breaks these rules is ignored and the
// previous frame stays.
void GradeFilterEngine::uploadFrame(const uchar* pixels, QSize size, int bytesPerLine,
                                    int clockwiseRotation) {
    if (!isInitialized() || size.isEmpty() || bytesPerLine < size.width() * 4 || bytesPerLine % 4 != 0) {
        return;
    }
    glBindTexture(GL_TEXTURE_2D, frameTexture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, bytesPerLine / 4);
    // Only a new size allocates storage; frames of the same size overwrite the texture in place.
    if (size != frameTextureSize_) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.width(), size.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     pixels);
        frameTextureSize_ = size;
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE,
                        pixels);
    }
    // The row length is context state and prepareLUT does not set it: a value left here would make
    // GL read the LUT with wrong row starts.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    frameSize_ = size;
    // Brings any multiple of 90 into 0 to 3, negative ones too: -90 gives -1, plus 4 is 3; 450
    // gives 5, then 1.
    quarterTurns_ = ((clockwiseRotation / 90) % 4 + 4) % 4;
}

// The largest centred rectangle with the frame's proportions: 1920 x 1080 in 960 x 600 scales by
// min(0.5, 0.56) to 960 x 540 at (0, 30). The clamp keeps a very thin frame at least one pixel
// wide. With an empty size on either side the whole target is returned.
QRect GradeFilterEngine::fitted(QSize frame, QSize target) {
    if (frame.width() < 1 || frame.height() < 1 || target.width() < 1 || target.height() < 1) {
        return QRect(QPoint(0, 0), target);
    }
    const double scale =
        std::min(double(target.width()) / frame.width(), double(target.height()) / frame.height());
    const int width = std::clamp(int(std::lround(frame.width() * scale)), 1, target.width());
    const int height = std::clamp(int(std::lround(frame.height() * scale)), 1, target.height());
    return QRect((target.width() - width) / 2, (target.height() - height) / 2, width, height);
}

// Returns whether this LUT is on the GPU. Size and data address identify it, which spares
// comparing the contents at each draw; the copy held in uploadedLUTData_ shares the buffer and so
// keeps its address from being reused. A failed LUT is remembered as well and not tried again.
bool GradeFilterEngine::prepareLUT(const CubeLUT& lut) {
    if (lut.size == uploadedLUTSize_ && lut.data.constData() == uploadedLUTData_.constData()) {
        return !lutFailed_;
    }
    uploadedLUTData_ = lut.data;
    uploadedLUTSize_ = lut.size;
    // Counts as failed until the upload has succeeded, so each early return below leaves the right
    // answer for the next call.
    lutFailed_ = true;
    // Four floats per entry: an edge of 33 needs 33 x 33 x 33 x 16 = 574992 bytes.
    const qsizetype expected = qsizetype(lut.size) * lut.size * lut.size * 4 * qsizetype(sizeof(float));
    GLint maximum = 0;
    glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &maximum);
    if (lut.size < 2 || lut.data.size() != expected || lut.size > maximum) {
        qCWarning(lcGrade) << "a LUT of size" << lut.size << "cannot be put on the GPU";
        return false;
    }
    // Drops errors left by earlier calls, so that the check after the upload reports this upload
    // alone.
    while (glGetError() != GL_NO_ERROR) {
    }
    if (cubeTexture_ == 0) {
        glGenTextures(1, &cubeTexture_);
    }
    glBindTexture(GL_TEXTURE_3D, cubeTexture_);
    // Nearest filtering hands the shader stored entries unblended; it gets the edge length as
    // cubeEdge.
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA32F, lut.size, lut.size, lut.size, 0, GL_RGBA, GL_FLOAT,
                 lut.data.constData());
    glBindTexture(GL_TEXTURE_3D, 0);
    if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
        qCWarning(lcGrade) << "the LUT could not be put on the GPU, GL error" << error;
        return false;
    }
    lutFailed_ = false;
    return true;
}

// The program has to be bound already. GL ignores a uniform that a build does not have, so one
// routine serves all of them.
void GradeFilterEngine::setUniforms(QOpenGLShaderProgram& program, const GradeDefinition::Kernel& k) {
    program.setUniformValue("quarterTurns", quarterTurns_);
    // These are texture units and have to match the bindings in drawQuad.
    program.setUniformValue("frame", 0);
    program.setUniformValue("cube", 1);
    program.setUniformValue("proof", 2);
    program.setUniformValue("useProof", hasProof_);
    program.setUniformValue("cubeEdge", float(k.hasCube() ? uploadedLUTSize_ : 2));
    program.setUniformValue("gain", QVector3D(k.gain[0], k.gain[1], k.gain[2]));
    // k.m has three rows of four: the left 3 x 3 part becomes the matrix, which QMatrix3x3 reads
    // row by row, and the fourth column the bias.
    const float rows[9] = {k.m[0][0], k.m[0][1], k.m[0][2], k.m[1][0], k.m[1][1],
                           k.m[1][2], k.m[2][0], k.m[2][1], k.m[2][2]};
    program.setUniformValue("matrix", QMatrix3x3(rows));
    program.setUniformValue("bias", QVector3D(k.m[0][3], k.m[1][3], k.m[2][3]));
    if (k.maths == GradeDefinition::Maths::exported) {
        program.setUniformValue("balance", k.balance);
        // A float uniform can hold no infinity everywhere; no colour of the frame comes near this.
        program.setUniformValue("gainCeiling", std::min(k.gainCeiling, 1e6f));
        program.setUniformValue("matrixCeiling", k.matrixCeiling);
        program.setUniformValue("useContrast", k.lumaContrast);
        program.setUniformValue("lumaWeights", QVector3D(k.luma[0], k.luma[1], k.luma[2]));
        program.setUniformValue("contrastScale", k.contrastScale);
        program.setUniformValue("contrastOffset", k.contrastOffset);
    }
}

// Plain builds come from initialize; an export build is made at its first use. One failure stops
// further attempts for all export variants until release, so a broken shader is not compiled at
// every draw. The result may be null.
QOpenGLShaderProgram* GradeFilterEngine::program(bool exported, bool split, bool cube) {
    auto& slot = programs_[exported ? 1 : 0][split ? 1 : 0][cube ? 1 : 0];
    if (!slot && exported && !exportBuildFailed_) {
        slot = buildProgram(true, split, cube);
        exportBuildFailed_ = !slot;
    }
    return slot.get();
}

// Draws the frame into the current viewport, within the scissor box if one is on. Without a grade
// the default kernel is used. The result is false only when the LUT could not be uploaded; a
// failed export build does not show in it.
bool GradeFilterEngine::drawQuad(const PreviewGrade* grade, const Divider* divider) {
    bool lutOK = true;
    bool withCube = false;
    if (grade != nullptr && grade->lut) {
        lutOK = prepareLUT(*grade->lut);
        withCube = lutOK;
    }
    // The grade's kernel, folded by its definition; without the LUT it needs, the frame as it is.
    GradeDefinition::Kernel kernel;
    if (grade != nullptr && lutOK) {
        kernel = GradeDefinition::kernel(grade->grade, withCube ? &*grade->lut : nullptr, grade->choice);
    }
    QOpenGLShaderProgram* chosen =
        program(kernel.maths == GradeDefinition::Maths::exported, divider != nullptr, withCube);
    if (chosen == nullptr) {
        // The export's build failed (said once): its grade cannot be drawn as it is meant.
        kernel = {};
        // Goes with the kernel reset: the build chosen next has no cube, so none may be bound for
        // it.
        withCube = false;
        chosen = program(false, divider != nullptr, false);
    }
    QOpenGLShaderProgram& program = *chosen;
    program.bind();
    if (divider != nullptr) {
        program.setUniformValue("splitX", divider->x);
        program.setUniformValue("dividerHalfWidth", divider->halfWidth);
        program.setUniformValue("grip", divider->grip);
        program.setUniformValue("gripRadius", divider->gripRadius);
    }
    setUniforms(program, kernel);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, hasProof_ ? proofTexture_ : 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_3D, withCube ? cubeTexture_ : 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, frameTexture_);
    glBindVertexArray(vertexArray_);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_3D, 0);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Leaves unit 0 active, because uploadFrame and setProof bind their textures without choosing
    // a unit.
    glActiveTexture(GL_TEXTURE0);
    program.release();
    return lutOK;
}

// split is a fraction of the picture's width, not of the target's, and scale sizes the divider and
// its grip. Returns false when the LUT could not be used, and true when there is no frame and the
// target is just cleared to black.
bool GradeFilterEngine::draw(QSize target, const PreviewGrade* grade, std::optional<double> split,
                             double scale) {
    // A scissor box left on by other drawing would limit the clear as well.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glViewport(0, 0, target.width(), target.height());
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    if (!isInitialized() || !hasFrame()) {
        return true;
    }
    const QRect area = fitted(frameSize(), target);
    // GL counts rows from the bottom.
    glViewport(area.x(), target.height() - area.y() - area.height(), area.width(), area.height());
    if (!split) {
        const bool lutOK = drawQuad(grade);
        glViewport(0, 0, target.width(), target.height());
        return lutOK;
    }
    // A picture 800 wide starting at 100 with a split of 0.25 puts the divider at 100 + 200 = 300.
    const float x = float(area.x() + std::clamp(*split, 0.0, 1.0) * area.width());
    const Divider divider{x, float(scale), QVector2D(x, float(target.height()) / 2), float(7 * scale)};
    // The split's own build (both sides and the divider for every pixel) runs only where the divider and
    // its grip are drawn; each side elsewhere is drawn by the plain build, the original as an identity grade.
    // A software GL pays per pixel for what a build computes, so a split then costs less than no split.
    const int bottom = target.height() - area.y() - area.height();
    // Two pixels of margin on each side: with x = 300 and a scale of 1 the strip runs from 297 to
    // 303, and the grip, of radius 7, reaches 9.
    const int dividerLeft = int(std::floor(x - divider.halfWidth - 2));
    const int dividerRight = int(std::ceil(x + divider.halfWidth + 2));
    const int gripReach = int(std::ceil(divider.gripRadius + 2));
    const int gripY = int(std::lround(divider.grip.y()));
    glEnable(GL_SCISSOR_TEST);
    // A divider at the picture's left edge puts dividerLeft outside it; GL rejects a negative
    // scissor width, hence the lower limit of 0.
    glScissor(area.x(), bottom, std::max(0, dividerLeft - area.x()), area.height());
    // Left of the divider: the export's proof through the split's build, or the frame as it is.
    bool lutOK = true;
    if (hasProof_) {
        lutOK = drawQuad(grade, &divider);
    } else {
        drawQuad(nullptr);
    }
    glScissor(dividerRight, bottom, std::max(0, area.x() + area.width() - dividerRight), area.height());
    // The draw stands before lutOK on purpose: the other way round, a failed left side would skip
    // drawing the right one.
    lutOK = drawQuad(grade) && lutOK;
    // The strip may reach past the picture at either end; the viewport still keeps the drawing
    // inside it.
    glScissor(dividerLeft, bottom, dividerRight - dividerLeft, area.height());
    drawQuad(grade, &divider);
    // The grip is wider than the strip, so its box is drawn last, over both sides. Where it
    // overlaps the strip the same build and divider give the same pixels.
    glScissor(int(std::floor(x)) - gripReach, gripY - gripReach, 2 * gripReach + 1, 2 * gripReach);
    drawQuad(grade, &divider);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, target.width(), target.height());
    return lutOK;
}

// A null or empty picture turns the proof off but keeps the texture for the next one. Before
// initialize the call does nothing, so a proof given then has to be set again.
void GradeFilterEngine::setProof(const QImage* proof) {
    if (!isInitialized()) {
        return;
    }
    if (proof == nullptr || proof->isNull()) {
        hasProof_ = false;
        return;
    }
    // This format lies in memory as R, G, B, A bytes, just as the upload below reads them,
    // whatever format came in.
    const QImage rgba = proof->convertToFormat(QImage::Format_RGBA8888);
    if (proofTexture_ == 0) {
        proofTexture_ = makeSmoothTexture();
    }
    glBindTexture(GL_TEXTURE_2D, proofTexture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, int(rgba.bytesPerLine() / 4));
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rgba.width(), rgba.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 rgba.constBits());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    // From here on drawQuad binds the proof, and draw uses the split's build for the whole left
    // side.
    hasProof_ = true;
}
