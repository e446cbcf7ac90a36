/*
 * Turns one request into a finished picture and its measurements. render brings the frame upright
 * and to the fitted size, grades it through convert, measures the histogram and the proof
 * difference, and last paints the split and divider over the result. convert and scaleLinear share
 * their rows out among worker threads and block until all are done. The scratch images, float
 * bands and picture pool are members reused between calls without a lock, so only one render may
 * run at a time.
 */
#include "Views/CPUFrameGrader.h"

#include "Grading/FloatImage.h"
#include "Grading/GradePipeline.h"
#include "Views/GradeFilterEngine.h"
#include "Views/VideoFrameView.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QTransform>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numeric>

namespace {

// As FloatImage::toQImage rounds, NaN to 0.
inline uchar toByte(float value) {
    // Both comparisons are false for NaN, which therefore lands on 0. Adding 0.5 rounds to
    // nearest: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.5, cut to 255.
    const float clamped = value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
    return uchar(clamped * 255.0f + 0.5f);
}

bool sameGrade(const PreviewGrade& a, const PreviewGrade& b) {
    if (!(a.grade == b.grade) || !(a.choice == b.choice) || a.lut.has_value() != b.lut.has_value()) {
        return false;
    }
    // LUTs are compared by the address of their data, not by content, which is quick for big
    // tables. Equal tables in separate buffers count as different; in render that only costs a
    // second conversion for the histogram.
    return !a.lut || (a.lut->size == b.lut->size && a.lut->data.constData() == b.lut->data.constData());
}

// A LUT always counts as a change, even one that maps colours to themselves. Without one, the
// kernel decides.
bool changesAnything(const PreviewGrade& values) {
    return values.lut || !GradeDefinition::kernel(values.grade, nullptr, values.choice).isIdentity();
}

// A quarter turn swaps width and height. With no turn the result shares the pixels of `stored`, so
// nothing is copied.
QImage upright(const QImage& stored, int rotation) {
    return rotation % 360 == 0 ? stored : stored.transformed(QTransform().rotate(rotation));
}

RGBHistogram histogramOf(const QImage& rgb32) {
    RGBHistogram histogram;
    for (int y = 0; y < rgb32.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(rgb32.constScanLine(y));
        for (int x = 0; x < rgb32.width(); ++x) {
            ++histogram.counts[0][qRed(p[x])];
            ++histogram.counts[1][qGreen(p[x])];
            ++histogram.counts[2][qBlue(p[x])];
        }
    }
    // Each channel's counts add up to this number, as every pixel adds one to each of the three.
    histogram.pixels = std::uint64_t(rgb32.width()) * std::uint64_t(rgb32.height());
    return histogram;
}

// The shader's divider over the picture, pixel for pixel the same sums: a soft dark edge under a light
// line and a round light grip with a dark rim, in device pixels of the target.
void drawDivider(QImage& picture, QRect area, QSize target, double split, double scale) {
    const float splitX = float(area.x() + split * area.width());
    const float halfWidth = float(scale);
    const float gripRadius = float(7 * scale);
    const float gripY = float(target.height()) / 2;
    // Limits the work to the columns the divider can touch. At scale 1 the reach is max(1, 7) + 2
    // = 9; with the area at x 10, 100 wide and split 0.5, splitX is 60 and columns 41 to 59 of the
    // picture are visited.
    const int reach = int(std::ceil(std::max(halfWidth, gripRadius) + 2));
    const int first = std::max(0, int(std::floor(splitX)) - reach - area.x());
    const int last = std::min(area.width() - 1, int(std::ceil(splitX)) + reach - area.x());
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        const float fy = float(target.height() - (area.y() + y)) - 0.5f; // GL's rows count from the bottom
        for (int x = first; x <= last; ++x) {
            const float fx = float(area.x() + x) + 0.5f;
            const float across = std::abs(fx - splitX);
            const float fromGrip = std::hypot(fx - splitX, fy - gripY);
            // Each strength fades over one pixel. At scale 1 with the divider on a pixel border,
            // centres 0.5 away get the full light line, those 1.5 away only the 0.35 dark edge,
            // and those 2.5 away nothing.
            const float edge = std::clamp(halfWidth + 1.5f - across, 0.0f, 1.0f) * 0.35f;
            const float rim = std::clamp(gripRadius + 1.5f - fromGrip, 0.0f, 1.0f) * 0.45f;
            const float line = std::clamp(halfWidth + 0.5f - across, 0.0f, 1.0f);
            const float disc = std::clamp(gripRadius + 0.5f - fromGrip, 0.0f, 1.0f);
            const float dark = std::max(edge, rim);
            const float light = std::max(line, disc);
            if (dark == 0 && light == 0) {
                continue;
            }
            const auto blend = [&](int value) {
                // Darkening comes first so that the light parts cover it: at full light the result
                // is 0.94, byte 240, whatever lay beneath.
                const float v = float(value) / 255.0f * (1 - dark);
                return toByte(v * (1 - light) + 0.94f * light);
            };
            row[x] = qRgb(blend(qRed(row[x])), blend(qGreen(row[x])), blend(qBlue(row[x])));
        }
    }
}

} // namespace

void CPUFrameGrader::convert(const uchar* bits, std::size_t stride, QSize size, bool redFirst,
                             const PreviewGrade* grade, QImage& out) {
    const int width = size.width();
    const int height = size.height();
    // A picture someone else still holds is replaced, not written to: bits() would first copy all
    // its pixels, only for them to be overwritten here.
    if (out.size() != size || out.format() != QImage::Format_RGB32 || !out.isDetached()) {
        out = QImage(size, QImage::Format_RGB32);
    }
    uchar* outBits = out.bits();
    const std::size_t outStride = std::size_t(out.bytesPerLine());
    // mpv's bytes are red first; the window's format (and Format_RGB32 in memory) blue first.
    const int red = redFirst ? 0 : 2;
    const int blue = redFirst ? 2 : 0;
    // Nothing to change means a plain reordering of bytes, with no trip through floats.
    if (grade == nullptr || !changesAnything(*grade)) {
        for (int y = 0; y < height; ++y) {
            const uchar* in = bits + std::size_t(y) * stride;
            auto* o = reinterpret_cast<QRgb*>(outBits + std::size_t(y) * outStride);
            for (int x = 0; x < width; ++x, in += 4) {
                o[x] = qRgb(in[red], in[1], in[blue]);
            }
        }
        return;
    }
    // At least one row is needed, since std::clamp requires its lower bound not to exceed the
    // upper; render returns early for empty sizes. bands_ is resized before the workers start, so
    // each of them touches just its own element.
    const int threads = std::clamp(GradePipeline::availableThreads(), 1, height);
    bands_.resize(std::size_t(threads));
    std::vector<int> indices(static_cast<std::size_t>(threads));
    std::iota(indices.begin(), indices.end(), 0);
    const CubeLUT* lut = grade->lut ? &*grade->lut : nullptr;
    const auto& table = FloatImage::byteToFloat();
    // Each band converts, grades and converts back its own rows, in a float buffer kept from frame to frame.
    QtConcurrent::blockingMap(indices, [&](int index) {
        // Neighbouring bands share their border value, so no row is missed or done twice: 10 rows
        // on 4 threads give 0-2, 2-5, 5-7 and 7-10, the end not included. The 64-bit product
        // cannot overflow.
        const int first = int(std::int64_t(height) * index / threads);
        const int last = int(std::int64_t(height) * (index + 1) / threads);
        FloatImage& band = bands_[std::size_t(index)];
        if (band.width() != width || band.height() != last - first) {
            band = FloatImage(width, last - first);
        }
        for (int y = first; y < last; ++y) {
            const uchar* in = bits + std::size_t(y) * stride;
            float* f = band.row(y - first);
            for (int x = 0; x < width; ++x, in += 4, f += 4) {
                f[0] = table[in[red]];
                f[1] = table[in[1]];
                f[2] = table[in[blue]];
                f[3] = 1.0f;
            }
        }
        // The band is moved in and the result put back in its slot, where the next frame finds a
        // buffer of the right size.
        band = GradePipeline::apply(std::move(band), grade->grade, lut, 1, grade->choice);
        for (int y = first; y < last; ++y) {
            const float* f = band.row(y - first);
            auto* o = reinterpret_cast<QRgb*>(outBits + std::size_t(y) * outStride);
            for (int x = 0; x < width; ++x, f += 4) {
                o[x] = qRgb(toByte(f[0]), toByte(f[1]), toByte(f[2]));
            }
        }
    });
}

// `size` must not be empty: it is divided by and bounds the thread count. Each output pixel blends
// the four source pixels nearest its centre.
void CPUFrameGrader::scaleLinear(const QImage& source, QSize size, QImage& out) {
    if (out.size() != size || out.format() != QImage::Format_RGB32 || !out.isDetached()) {
        out = QImage(size, QImage::Format_RGB32);
    }
    const int sw = source.width();
    const int sh = source.height();
    const float xStep = float(sw) / float(size.width());
    const float yStep = float(sh) / float(size.height());
    const int threads = std::clamp(GradePipeline::availableThreads(), 1, size.height());
    std::vector<int> indices(static_cast<std::size_t>(threads));
    std::iota(indices.begin(), indices.end(), 0);
    uchar* outBits = out.bits();
    const std::size_t outStride = std::size_t(out.bytesPerLine());
    // As a GL texture is sampled linearly, clamped at its edges: from the pixel centres.
    QtConcurrent::blockingMap(indices, [&](int index) {
        const int first = int(std::int64_t(size.height()) * index / threads);
        const int last = int(std::int64_t(size.height()) * (index + 1) / threads);
        for (int y = first; y < last; ++y) {
            // Maps centre to centre. Enlarging 2 rows to 4 has a step of 0.5: row 0 gives -0.25,
            // clamped to 0, and row 1 gives 0.25, a quarter of the way from source row 0 to row 1.
            // The clamp and the min on y1 keep reads inside the image.
            const float sy = std::clamp((float(y) + 0.5f) * yStep - 0.5f, 0.0f, float(sh - 1));
            const int y0 = int(sy);
            const int y1 = std::min(y0 + 1, sh - 1);
            const float fy = sy - float(y0);
            const auto* row0 = reinterpret_cast<const QRgb*>(source.constScanLine(y0));
            const auto* row1 = reinterpret_cast<const QRgb*>(source.constScanLine(y1));
            auto* o = reinterpret_cast<QRgb*>(outBits + std::size_t(y) * outStride);
            for (int x = 0; x < size.width(); ++x) {
                const float sx = std::clamp((float(x) + 0.5f) * xStep - 0.5f, 0.0f, float(sw - 1));
                const int x0 = int(sx);
                const int x1 = std::min(x0 + 1, sw - 1);
                const float fx = sx - float(x0);
                const auto mix = [&](int (*channel)(QRgb)) {
                    const float top = float(channel(row0[x0])) * (1 - fx) + float(channel(row0[x1])) * fx;
                    const float bottom = float(channel(row1[x0])) * (1 - fx) + float(channel(row1[x1])) * fx;
                    return int(top * (1 - fy) + bottom * fy + 0.5f);
                };
                o[x] = qRgb(mix(qRed), mix(qGreen), mix(qBlue));
            }
        }
    });
}

// The pixels still hold an old picture, so the caller has to overwrite all of them. Taking one
// leaves a null image in the pool, which keepPicture clears out.
QImage CPUFrameGrader::reusablePicture(QSize size) {
    // Taken out of the pool while it is painted: a copy left there would make the painter copy it.
    for (QImage& picture : pictures_) {
        if (picture.size() == size && picture.isDetached()) {
            return std::exchange(picture, QImage());
        }
    }
    return QImage(size, QImage::Format_RGB32);
}

void CPUFrameGrader::keepPicture(const QImage& picture) {
    // The view's copy keeps it from being painted again until the view shows a newer one.
    std::erase_if(pictures_, [](const QImage& kept) { return kept.isNull(); });
    // The oldest goes first. Dropping it here only gives up the pool's share; a holder elsewhere
    // keeps its pixels.
    if (pictures_.size() >= 3) {
        pictures_.erase(pictures_.begin());
    }
    pictures_.push_back(picture);
}

CPUFrameGrader::Result CPUFrameGrader::render(const Request& request) {
    Result result;
    result.newFrame = request.newFrame;
    result.loadID = request.loadID;
    // Without a frame or a target the picture stays null, but newFrame and loadID are already set
    // for whoever counts or matches the result.
    if (!request.frame || request.frame->size.isEmpty() || request.target.isEmpty()) {
        return result;
    }
    QElapsedTimer timer;
    timer.start();
    const Frame& frame = *request.frame;
    // Brings any multiple of 90, negative ones too, into 0 to 270: -90 becomes 270 and 450 becomes
    // 90.
    const int rotation = ((frame.rotation / 90) % 4 + 4) % 4 * 90;
    const QRect area = GradeFilterEngine::fitted(frame.uprightSize(), request.target);
    const PreviewGrade* grade = request.grade ? &*request.grade : nullptr;

    // The grade runs on the frame as shown, upright and at the picture's size, as the shader grades the
    // pixels it samples: grading before enlarging would blend graded colours, which differ where they clip.
    const uchar* source = frame.pixels();
    std::size_t sourceStride = frame.stride;
    bool redFirst = true;
    // An upright frame that already has the right size is graded straight from its own memory,
    // without the two extra passes.
    const bool transformed = rotation != 0 || frame.size != area.size();
    if (transformed) {
        convert(frame.pixels(), frame.stride, frame.size, true, nullptr, stored_);
        scaleLinear(upright(stored_, rotation), area.size(), shownOriginal_);
        source = shownOriginal_.constBits();
        sourceStride = std::size_t(shownOriginal_.bytesPerLine());
        // stored_ and shownOriginal_ are Format_RGB32, blue first in memory, unlike the frame.
        redFirst = false;
    }
    // Made only when the split asks for it. In the transformed case shownOriginal_ is already
    // filled, and `source` points into it, so it must not be rewritten there.
    const auto original = [&]() -> const QImage& {
        if (!transformed) {
            convert(source, sourceStride, area.size(), redFirst, nullptr, shownOriginal_);
        }
        return shownOriginal_;
    };

    QImage picture = reusablePicture(area.size());
    // A reused picture still carries the ratio of its last showing.
    picture.setDevicePixelRatio(1);
    convert(source, sourceStride, area.size(), redFirst, grade, picture);
    if (request.histogram) {
        const PreviewGrade* measured = request.histogramGrade ? &*request.histogramGrade : nullptr;
        // The picture serves for the histogram when both grades are absent or the same. This has
        // to come before the split is painted, or the original's pixels and the divider would be
        // counted too.
        if ((measured == nullptr && grade == nullptr) ||
            (measured != nullptr && grade != nullptr && sameGrade(*measured, *grade))) {
            result.histogram = histogramOf(picture);
        } else {
            convert(source, sourceStride, area.size(), redFirst, measured, scratch_);
            result.histogram = histogramOf(scratch_);
        }
    }
    if (request.compareProof && request.proof && !request.proof->isNull()) {
        // At the frame's own size, which keeps the proof's scale.
        const PreviewGrade* proofGrade = request.proofGrade ? &*request.proofGrade : nullptr;
        // scratch_ may be overwritten here because the histogram has already been read from it.
        convert(frame.pixels(), frame.stride, frame.size, true, proofGrade, scratch_);
        const VideoFrameView::Difference d =
            VideoFrameView::difference(upright(scratch_, rotation), *request.proof);
        result.proofDifference = d.mean;
        result.proofPercentile99 = d.percentile99;
    }
    // With no grade there is no split, not even when a proof is given.
    if (request.split && grade != nullptr) {
        const double share = std::clamp(*request.split, 0.0, 1.0);
        const double splitX = area.x() + share * area.width();
        // The shader's sides: graded where the pixel's centre is at or right of the divider.
        const int leftWidth = std::clamp(int(std::ceil(splitX - area.x() - 0.5)), 0, area.width());
        if (leftWidth > 0) {
            const QImage* left = nullptr;
            if (request.proof && !request.proof->isNull()) {
                // The scaled proof is kept until the proof or the size changes. Holding the shared
                // pointer keeps the old proof alive, so a new one cannot turn up at the same
                // address and be taken for it.
                if (scaledProofOf_ != request.proof || scaledProof_.size() != area.size()) {
                    scaledProofOf_ = request.proof;
                    scaleLinear(request.proof->convertToFormat(QImage::Format_RGB32), area.size(),
                                scaledProof_);
                }
                left = &scaledProof_;
            } else {
                left = &original();
            }
            for (int y = 0; y < area.height(); ++y) {
                // Whole pixels can be copied because both images are Format_RGB32, four bytes
                // each, and of the area's size.
                std::memcpy(picture.scanLine(y), left->constScanLine(y), std::size_t(leftWidth) * 4);
            }
        }
        // Drawn after the copy, which would otherwise wipe out the divider's left half.
        drawDivider(picture, area, request.target, share, request.scale);
    }
    // Set while this is the only holder: changing a QImage that the pool already shares would make
    // it copy its pixels.
    picture.setDevicePixelRatio(request.scale);
    keepPicture(picture);
    result.picture = std::move(picture);
    result.area = area;
    // Covers the scaling, histogram, proof comparison and split as well as the grade itself.
    result.gradeMs = timer.nsecsElapsed() / 1e6;
    return result;
}
