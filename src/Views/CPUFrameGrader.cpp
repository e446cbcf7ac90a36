#include "Views/CPUFrameGrader.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

constexpr std::size_t rowAlignment = 64;
// Frames in flight at once: the one shown, one being graded, one waiting, one mpv renders into.
constexpr std::size_t pooledFrames = 4;

} // namespace

CPUFrameGrader::CPUFrameGrader(QObject* parent)
    : QObject(parent) {
    thread_ = std::thread([this] { run(); });
}

CPUFrameGrader::~CPUFrameGrader() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

std::shared_ptr<CPUFrameGrader::Frame> CPUFrameGrader::frameBuffer(QSize size, std::size_t stride) {
    std::shared_ptr<Frame> frame;
    {
        // Under the lock: the grading thread lets go of its frame before it publishes its result under
        // the same lock, so a count of one here means its reads are over.
        std::lock_guard guard(lock_);
        for (const auto& pooled : frames_) {
            if (pooled.use_count() == 1) {
                frame = pooled;
                break;
            }
        }
    }
    if (!frame) {
        frame = std::make_shared<Frame>();
        if (frames_.size() < pooledFrames) {
            frames_.push_back(frame);
        }
    }
    const std::size_t needed = stride * std::size_t(std::max(0, size.height())) + rowAlignment;
    if (frame->storage_.size() < needed) {
        frame->storage_.resize(needed);
    }
    frame->aligned_ = reinterpret_cast<uchar*>(
        (reinterpret_cast<std::uintptr_t>(frame->storage_.data()) + rowAlignment - 1) / rowAlignment *
        rowAlignment);
    frame->size = size;
    frame->stride = stride;
    frame->rotation = 0;
    return frame;
}

void CPUFrameGrader::submit(Request request) {
    {
        std::lock_guard guard(lock_);
        if (pending_) {
            if (pending_->newFrame && request.frame == pending_->frame) {
                request.newFrame = true;
            } else if (pending_->newFrame && request.newFrame) {
                ++dropped_;
            }
            // What the replaced request was to measure is still owed.
            if (pending_->histogram && !request.histogram) {
                request.histogram = true;
                request.histogramGrade = std::move(pending_->histogramGrade);
            }
            if (pending_->compareProof && !request.compareProof) {
                request.compareProof = true;
                request.proofGrade = std::move(pending_->proofGrade);
            }
        }
        pending_ = std::move(request);
    }
    wake_.notify_one();
}

void CPUFrameGrader::waitUntilIdle() {
    std::unique_lock guard(lock_);
    idle_.wait(guard, [this] { return !pending_ && !busy_; });
}

std::optional<CPUFrameGrader::Result> CPUFrameGrader::takeResult() {
    std::lock_guard guard(lock_);
    return std::exchange(finished_, std::nullopt);
}

std::int64_t CPUFrameGrader::droppedFrames() const {
    std::lock_guard guard(lock_);
    return dropped_;
}

void CPUFrameGrader::run() {
    for (;;) {
        std::optional<Request> request;
        {
            std::unique_lock guard(lock_);
            wake_.wait(guard, [this] { return stopping_ || pending_; });
            if (stopping_) {
                return;
            }
            request = std::exchange(pending_, std::nullopt);
            busy_ = true;
        }
        Result result = render(*request);
        request.reset();
        {
            std::lock_guard guard(lock_);
            if (finished_) {
                // A picture the view never took is a frame it never showed; what it measured still counts.
                if (finished_->newFrame) {
                    ++dropped_;
                }
                if (!result.histogram) {
                    result.histogram = finished_->histogram;
                }
                if (!result.proofDifference) {
                    result.proofDifference = finished_->proofDifference;
                    result.proofPercentile99 = finished_->proofPercentile99;
                }
            }
            finished_ = std::move(result);
        }
        emit resultReady();
        {
            std::lock_guard guard(lock_);
            busy_ = false;
        }
        idle_.notify_all();
    }
}
