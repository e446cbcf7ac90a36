#pragma once

#include "App/PreviewGrade.h"
#include "Grading/FloatImage.h"
#include "Grading/RGBHistogram.h"

#include <QImage>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QUuid>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// The live view's grade on the CPU, for a software GL or none: the frame mpv rendered into memory is turned
// upright and fitted as the shader samples it, graded at that size with GradePipeline (threaded across the
// usable cores) and, for a split, drawn beside the original with the divider the shader draws, into a
// picture in the window's own format. The work runs on a thread of its own so that the GUI thread stays free
// for input; a request made while one is still being graded replaces any request still waiting (a stale frame
// is dropped, never queued).
class CPUFrameGrader : public QObject {
    Q_OBJECT

public:
    // One frame as mpv rendered it: 4-byte pixels, red first, the fourth byte ignored, rows top first,
    // stored turned anticlockwise by `rotation` degrees (a multiple of 90).
    struct Frame {
        QSize size;
        std::size_t stride = 0;
        int rotation = 0;
        uchar* pixels() { return aligned_; }
        const uchar* pixels() const { return aligned_; }
        QSize uprightSize() const { return (rotation / 90) % 2 == 0 ? size : size.transposed(); }

    private:
        friend class CPUFrameGrader;
        std::vector<uchar> storage_;
        uchar* aligned_ = nullptr;
    };

    struct Request {
        std::shared_ptr<const Frame> frame;
        // What is drawn (none: the frame as it is) and what the histogram measures, when one is due.
        std::optional<PreviewGrade> grade;
        bool histogram = false;
        std::optional<PreviewGrade> histogramGrade;
        std::optional<double> split;
        // The export's frame, left of the divider in place of the original; compared with the graded
        // frame (graded with `proofGrade`) when `compareProof`.
        std::shared_ptr<const QImage> proof;
        bool compareProof = false;
        std::optional<PreviewGrade> proofGrade;
        QSize target;
        double scale = 1;
        // Whether `frame` is one not drawn before (counted as shown or dropped).
        bool newFrame = false;
        // The clip the frame is of.
        QUuid loadID;
    };

    struct Result {
        // Format_RGB32, the picture area only; null without a frame.
        QImage picture;
        QRect area;
        std::optional<RGBHistogram> histogram;
        // The proof against the graded frame: mean and 99th percentile (VideoFrameView::difference()).
        std::optional<double> proofDifference;
        int proofPercentile99 = 0;
        bool newFrame = false;
        QUuid loadID;
        double gradeMs = 0;
    };

    explicit CPUFrameGrader(QObject* parent = nullptr);
    ~CPUFrameGrader() override;

    // A frame buffer of `size` that nothing else holds (one of a few reused), rows `stride` bytes apart
    // and aligned to 64 bytes for mpv's fast paths.
    std::shared_ptr<Frame> frameBuffer(QSize size, std::size_t stride);

    // Hands the request to the grading thread, in place of one still waiting there.
    void submit(Request request);
    // Until no request waits or is being graded.
    void waitUntilIdle();
    // The newest finished result not yet taken.
    std::optional<Result> takeResult();
    // New frames replaced before they were graded or before their picture was taken.
    std::int64_t droppedFrames() const;

    // The whole work of one request, on the calling thread; what the grading thread runs.
    Result render(const Request& request);

signals:
    // From the grading thread: takeResult() has something.
    void resultReady();

private:
    void run();
    // Rows of 4-byte pixels (red first, or blue first as Format_RGB32 lies in memory) graded, or as they
    // are with no grade, into `out` in Format_RGB32.
    void convert(const uchar* bits, std::size_t stride, QSize size, bool redFirst, const PreviewGrade* grade,
                 QImage& out);
    // `source` (Format_RGB32) resized as a GL texture is sampled linearly.
    static void scaleLinear(const QImage& source, QSize size, QImage& out);
    QImage reusablePicture(QSize size);
    void keepPicture(const QImage& picture);

    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::optional<Request> pending_;
    bool busy_ = false;
    bool stopping_ = false;
    std::optional<Result> finished_;
    std::int64_t dropped_ = 0;
    std::vector<std::shared_ptr<Frame>> frames_;

    // Touched by the grading thread only.
    std::vector<FloatImage> bands_;
    QImage stored_;
    QImage shownOriginal_;
    QImage scratch_;
    std::vector<QImage> pictures_;
    std::shared_ptr<const QImage> scaledProofOf_;
    QImage scaledProof_;
    std::thread thread_;
};
