#pragma once

#include "App/PreviewGrade.h"
#include "Player/ClipPreviewPlayer.h"
#include "Views/CPUFrameGrader.h"
#include "Views/GradeFilterEngine.h"
#include "Views/PreviewRenderer.h"

#include <QImage>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFramebufferObject;

// Draws the current frame of a player's clip, fitted and centred on black. mpv renders each new frame,
// upright, into memory at the size it is shown and at no more than `maxDimension` pixels on its longest
// side (its software renderer: several times cheaper than its OpenGL one under a software GL), and the
// frame becomes a texture that the grade shader draws. A grade change draws the texture again; a resize
// has mpv render the frame again at the new size.
// A new clip shows black until its own first frame. The view attaches its render context to the player
// when it is made, before any clip the player loads for it, and detaches it when it goes.
//
// On the GPU path the grade is drawn in an offscreen GL context of the view's own and read back into a plain
// widget: a QOpenGLWidget makes Qt compose and swap the whole window through GL on every frame, which under
// a software GL cost more than the grade itself (docs/PERFORMANCE.md). On the CPU path (a software GL, or
// none) a CPUFrameGrader grades the frame off the GUI thread into the picture the widget paints.
class VideoFrameView : public QWidget {
    Q_OBJECT

public:
    // Whether an OpenGL 3.3 context can be made here (no display, or no GL: no). Asked once.
    static bool openGLAvailable();
    // Whether a view can show frames here: with a GL, or on the CPU path; never on the offscreen platform.
    static bool canShowFrames();

    // `path` none: the process's (PreviewRenderer::path()).
    VideoFrameView(ClipPreviewPlayer* player, int maxDimension, QWidget* parent = nullptr,
                   std::optional<PreviewRenderer::Path> path = std::nullopt);
    ~VideoFrameView() override;

    // False when the player took no render context (no libmpv, or another view has it).
    bool isAttached() const { return attached_; }
    // Frames taken from mpv and drawn, counted from the view's creation.
    std::int64_t presentedFrames() const { return presentedFrames_; }
    // On the CPU path: frames taken from mpv whose picture reached the view, and those a newer frame
    // replaced on the way.
    std::int64_t shownFrames() const { return shownFrames_; }
    std::int64_t droppedFrames() const;
    PreviewRenderer::Path path() const { return path_; }
    // The size the current frame was rendered at, upright, or empty with none.
    QSize frameSize() const;
    // Where the picture lies in the view, in points (the whole view while there is no frame).
    QRect pictureRect() const;
    // The view as it is drawn now (drawn first when a paint is due), in device pixels, black around the
    // picture. Null without GL.
    QImage grabFramebuffer();

    // A split comparison: the frame as it is left of `share` of the picture's width, graded right of it.
    std::optional<double> split() const { return split_; }
    void setSplit(std::optional<double> share);

    // The export's own frame for the split: shown left of the divider in place of the original, and
    // compared once with the graded frame (proofCompared()). None goes back to the original.
    void setProof(std::optional<QImage> proof);
    // How far two pictures are apart in code values over the three channels, `b` scaled to `a`: the mean
    // absolute difference, and the difference that 99 % of the channel values stay within.
    struct Difference {
        double mean = 0;
        int percentile99 = 0;
    };
    static Difference difference(const QImage& a, const QImage& b);
    static double meanDifference(const QImage& a, const QImage& b) { return difference(a, b).mean; }

    // While on, each new frame and each grade change brings a histogramChanged() of the graded frame.
    void setHistogramEnabled(bool on);
    bool histogramEnabled() const { return histogramEnabled_; }

    // Where a paint's time goes, for the benchmark: with profiling on, each stage waits for the GL to
    // finish, so that the software GL's deferred work is counted in the stage that caused it.
    struct Profile {
        std::int64_t paints = 0;
        std::int64_t frames = 0;
        double renderMs = 0;
        double uploadMs = 0;
        double gradeMs = 0;
        double histogramMs = 0;
    };
    void setProfiling(bool on) { profiling_ = on; }
    const Profile& profile() const { return profile_; }

signals:
    // The picture's size or place in the view changed (a new clip's first frame, a turn).
    void pictureChanged();
    void histogramChanged(const RGBHistogram& histogram);
    // The difference between the proof and the graded frame (difference()).
    void proofCompared(double meanDifference, int percentile99);
    // A paint put a new picture on screen (a repaint of the same one says nothing).
    void framePainted();

protected:
    // The grade to draw the frame with, or nothing for the frame as it is. Called once per paint.
    virtual std::optional<PreviewGrade> gradeForPaint() { return std::nullopt; }
    // The grade the histogram measures, which the comparison does not switch off.
    virtual std::optional<PreviewGrade> gradeForHistogram() { return gradeForPaint(); }
    // The last paint drew `grade` without its LUT (it could not be put on the GPU).
    virtual void lutFailed() {}

    void paintEvent(QPaintEvent* event) override;

    ClipPreviewPlayer* player() const { return player_; }
    // The grade changed: the histogram is due again.
    void invalidateHistogram();
    // What the view shows changed: it is drawn again once the events in hand are handled, then painted.
    void scheduleRender();

private:
    void frameReady();
    bool hasFrame() const;
    // The CPU path's drawPicture(): hands the frame and what to draw it with to the grader.
    void requestPicture();
    // Takes the grader's newest picture, if any, and what came with it.
    void takeGradedPicture();
    // Makes the view's context current, creating it and the grade's GL objects the first time; false when
    // no GL can be had (said once).
    bool makeCurrent();
    // Draws the view into `picture_` with the GL; what a paint then shows.
    void drawPicture();
    // The view's size in device pixels.
    QSize renderTarget() const;
    bool renderFrame();
    void releaseGL();
    void glFinishNow();

    std::unique_ptr<QOpenGLContext> context_;
    std::unique_ptr<QOffscreenSurface> surface_;
    std::unique_ptr<QOpenGLFramebufferObject> target_;
    bool glFailed_ = false;
    bool renderDue_ = true;
    bool renderPosted_ = false;
    // The picture area of the last render, in device pixels, with its place in the view.
    QImage picture_;
    QRect pictureArea_;
    std::uint64_t pictureSerial_ = 0;
    std::uint64_t paintedPicture_ = 0;
    std::vector<uchar> readback_;
    QSize renderedSize_;

    QPointer<ClipPreviewPlayer> player_;
    const PreviewRenderer::Path path_;
    const int maxDimension_;
    bool attached_ = false;
    GradeFilterEngine engine_;
    // mpv writes rows aligned to 64 bytes for its fast paths.
    std::unique_ptr<uchar[]> buffer_;
    std::size_t bufferBytes_ = 0;
    bool frameDue_ = false;
    QUuid shownLoadID_;
    std::int64_t presentedFrames_ = 0;
    std::optional<double> split_;
    bool histogramEnabled_ = false;
    std::optional<QImage> proof_;
    bool proofDue_ = false;
    void compareProof(const std::optional<PreviewGrade>& grade);
    bool histogramDue_ = false;
    QSize paintedFrameSize_;
    bool profiling_ = false;
    Profile profile_;
    std::unique_ptr<CPUFrameGrader> grader_;
    std::shared_ptr<CPUFrameGrader::Frame> cpuFrame_;
    std::shared_ptr<const QImage> sharedProof_;
    std::int64_t shownFrames_ = 0;
};
