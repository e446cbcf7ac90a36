/*
 * Drives the model's trim session through tables of cases and compares the clip's in and out
 * points, or the preview clock, with the expected values. Each case puts a fresh clip with a set
 * length into the model and selects it, since the trim calls act on the selected clip. Clips
 * without a known length must come through untouched. The last test pins the minimum gap that the
 * trim cases rest on.
 */
#include "AppModelTestSupport.h"

#include "App/PreviewClock.h"
#include "App/TrimSession.h"
#include "Export/ClipEditing.h"

namespace {

// The first fields are the clip's state before the call, the middle ones the call itself, the last
// two the state wanted after it. An absent out point means that none is set, which is not the same
// as one at the clip's full length.
struct TrimCase {
    const char* what;
    double duration;
    double inPoint;
    std::optional<double> outPoint;
    bool setsIn; // else sets the out point
    double t;
    // When true, a point that comes too close to the other one moves it along; when false, the
    // point being set stops at the gap.
    bool allowPush;
    double expectedIn;
    std::optional<double> expectedOut;
};

} // namespace

using TrimPoints = AppModelTest;

// With a 10 s clip the gap is 0.12 s. Setting in to 7 with out at 5 either holds in at 5 - 0.12 =
// 4.88 or, with pushing, moves out to 7.12. In can't pass 10 - 0.12 = 9.88 even when it pushes.
TEST_F(TrimPoints, KeepTheMinimumGapByHoldingOrPushing) {
    const TrimCase cases[] = {
        {"in dragged near the end", 10, 0, std::nullopt, true, 9.95, false, 9.88, std::nullopt},
        {"in dragged past out holds at the gap", 10, 0, 5.0, true, 6, false, 4.88, 5.0},
        {"Set In past out pushes out", 10, 0, 5.0, true, 7, true, 7, 7.12},
        {"Set In near the end pushes out to the end", 10, 0, 5.0, true, 9.95, true, 9.88, 10},
        {"negative in is 0", 10, 2, std::nullopt, true, -3, false, 0, std::nullopt},
        {"out dragged onto in holds at the gap", 10, 3, std::nullopt, false, 3.05, false, 3, 3.12},
        {"Set Out onto in pulls in back", 10, 3, std::nullopt, false, 3.05, true, 2.93, 3.05},
        {"out at the full length stays present", 10, 0, std::nullopt, false, 10, false, 0, 10},
        {"out beyond the clip is the clip's end", 10, 0, std::nullopt, false, 50, false, 0, 10},
        {"out below the gap", 10, 0, std::nullopt, false, 0.01, false, 0, 0.12},
        {"short clip: half its length as gap", 0.1, 0, std::nullopt, true, 0.09, false, 0.05, std::nullopt},
        {"very short clip: at least 0.04", 0.06, 0, std::nullopt, false, 0, false, 0, 0.04},
    };
    for (const TrimCase& c : cases) {
        ClipItem clip(QUrl::fromLocalFile(sourcePath("a.mp4")));
        clip.duration = c.duration;
        clip.inPoint = c.inPoint;
        clip.outPoint = c.outPoint;
        model->setClips({clip});
        model->selectClip(clip.id);
        if (c.setsIn) {
            model->trim().setInPoint(c.t, c.allowPush);
        } else {
            model->trim().setOutPoint(c.t, c.allowPush);
        }
        const ClipItem after = model->clips().first();
        EXPECT_NEAR(after.inPoint, c.expectedIn, 1e-9) << c.what;
        // Stops the test on a mismatch, because the check below dereferences the out point.
        ASSERT_EQ(after.outPoint.has_value(), c.expectedOut.has_value()) << c.what;
        if (c.expectedOut) {
            EXPECT_NEAR(*after.outPoint, *c.expectedOut, 1e-9) << c.what;
        }
    }
}

TEST_F(TrimPoints, NeedASelectedClipWithAKnownLength) {
    ClipItem unprobed(QUrl::fromLocalFile(sourcePath("a.mp4")));
    model->setClips({unprobed});
    model->trim().setInPoint(1); // nothing selected
    model->selectClip(unprobed.id);
    model->trim().setInPoint(1);
    model->trim().setOutPoint(0.5, true);
    // Compares the whole clip, so a change to any field that its equality covers would show, not
    // just one to the trim points.
    EXPECT_EQ(model->clips().first(), unprobed);
}

namespace {

enum class Move { frames, seconds, to };

struct PlayheadCase {
    const char* what;
    double fps;
    double from;
    Move move;
    // A number of frames, a number of seconds or an absolute time, depending on the move.
    double by;
    double expected;
};

} // namespace

// A time between frames counts as the next frame: 2.01 s at 25 fps is 50.25 frames, taken as 51,
// so a step back gives 50 (2.0 s) and a step on gives 52 (2.08 s). Results are held between 0 and
// the clip's 10 s.
TEST_F(TrimPoints, PlayheadStepsLandOnFramesInsideTheClip) {
    const double ntsc = 30000.0 / 1001;
    const PlayheadCase cases[] = {
        {"a frame on", 25, 2.0, Move::frames, 1, 2.04},
        {"a frame back", 25, 2.0, Move::frames, -1, 1.96},
        {"from between frames, back to the one before the frame on show", 25, 2.01, Move::frames, -1, 2.0},
        {"from between frames, on past the frame on show", 25, 2.01, Move::frames, 1, 2.08},
        {"a time a hair off a frame counts as that frame", 25, 2.04 - 1e-9, Move::frames, 1, 2.08},
        {"no frame before the first", 25, 0, Move::frames, -1, 0},
        {"held at the end of the file", 25, 9.99, Move::frames, 3, 10},
        {"back from the end to the last frame", 25, 10, Move::frames, -1, 9.96},
        {"a fractional rate", ntsc, 30 / ntsc, Move::frames, 1, 31 / ntsc},
        {"many frames at once", ntsc, 1, Move::frames, -10, 20 / ntsc},
        {"a second on", 25, 2.5, Move::seconds, 1, 3.5},
        {"a second back past the start", 25, 0.5, Move::seconds, -1, 0},
        {"a second on past the end", 25, 9.5, Move::seconds, 1, 10},
        {"to a time before the start", 25, 4, Move::to, -2, 0},
        {"to a time past the end", 25, 4, Move::to, 12, 10},
        {"to a time inside", 25, 4, Move::to, 7.3, 7.3},
    };
    for (const PlayheadCase& c : cases) {
        ClipItem clip(QUrl::fromLocalFile(sourcePath("a.mp4")));
        clip.duration = 10;
        clip.fps = c.fps;
        model->setClips({clip});
        model->selectClip(clip.id);
        model->trim().clock().setSeconds(c.from);
        switch (c.move) {
        case Move::frames:
            model->trim().stepFrames(int(c.by));
            break;
        case Move::seconds:
            model->trim().stepSeconds(c.by);
            break;
        case Move::to:
            model->trim().setPlayhead(c.by);
            break;
        }
        EXPECT_NEAR(model->trim().clock().seconds(), c.expected, 1e-9) << c.what;
    }

    // Without a known length there is nothing to step through.
    ClipItem unprobed(QUrl::fromLocalFile(sourcePath("a.mp4")));
    model->setClips({unprobed});
    model->selectClip(unprobed.id);
    model->trim().clock().setSeconds(1);
    model->trim().stepFrames(1);
    model->trim().stepSeconds(1);
    model->trim().setPlayhead(3);
    // An exact comparison will do, as the clock must still hold the very value it was given.
    EXPECT_EQ(model->trim().clock().seconds(), 1);
}

// Half the length, but at most 0.12 s and at least 0.04 s: a 0.06 s clip would get 0.03 and is
// raised to 0.04.
TEST(TrimGap, IsHalfTheClipWithinLimits) {
    EXPECT_DOUBLE_EQ(ClipEditing::minimumTrimGap(10), 0.12);
    EXPECT_DOUBLE_EQ(ClipEditing::minimumTrimGap(0.24), 0.12);
    EXPECT_DOUBLE_EQ(ClipEditing::minimumTrimGap(0.1), 0.05);
    EXPECT_DOUBLE_EQ(ClipEditing::minimumTrimGap(0.06), 0.04);
}
