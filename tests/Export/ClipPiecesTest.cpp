/*
 * Checks that converting a clip in several pieces gives the same result as converting it whole,
 * using real ffmpeg runs on small generated clips. A table test first pins how many pieces a clip
 * gets from its length, frame size, cores and the clips running beside it. The fixture then makes
 * three source clips and a watermark once for the suite, and each test turns one into a
 * hand-filled record, a plan and a conversion. Results are compared by frame hashes, tags and what
 * is left in the output folder.
 */
#include "Export/ClipPieces.h"
#include "ClipPiecesFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using piecestest::frameHashes;
using testsupport::ClipSpec;

namespace {

// A requested count of 0 leaves the choice to the code, and then cores, clips at once and length
// all limit it. A count asked for overrides the cores: three pieces on two cores stay three, where
// the automatic choice on two cores is one even for an hour of video.
TEST(ClipPiecesBudget, PiecesAndClipsAtOnceShareOneBudgetOfCores) {
    struct Case {
        const char* what;
        int requested;
        double seconds;
        int width, height;
        int cores;
        int clipsAtOnce;
        int expected;
    };
    // The first three rows differ only in clips at once: six pieces for one clip become two each
    // for three clips and one each for six. In the last row 0.2 s at 25 fps is five frames, so the
    // eight pieces asked for come down to two.
    const Case cases[] = {
        {"one long 1080p clip fills 15 cores", 0, 120, 1920, 1080, 15, 1, 6},
        {"three clips at once share them", 0, 120, 1920, 1080, 15, 3, 2},
        {"a batch that fills the cores runs as before", 0, 120, 1920, 1080, 15, 6, 1},
        {"two cores never split", 0, 3600, 1920, 1080, 2, 1, 1},
        {"a clip too short to gain", 0, 15, 1920, 1080, 15, 1, 1},
        {"the length caps the count", 0, 35, 1280, 720, 15, 1, 3},
        {"one process per clip asked for", 1, 3600, 1920, 1080, 15, 1, 1},
        {"a count asked for splits a short clip", 3, 3, 320, 180, 2, 1, 3},
        {"but never below a few frames a piece", 8, 0.2, 320, 180, 15, 1, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClipPieces::countFor(c.requested, c.seconds, 25, c.width, c.height, c.cores, c.clipsAtOnce),
                  c.expected)
            << c.what;
    }
}

// Gives an empty string when the tool yields nothing, so two failed probes would compare equal; a
// caller also has to check for a tag it expects.
QString formatTags(const QString& file) {
    return testsupport::runTool("ffprobe", {"-v", "error", "-show_entries",
                                            "format_tags=creation_time,timecode:stream_tags=timecode", "-of",
                                            "csv=p=0", file})
        .value_or(QString());
}

// Conversions in pieces of small generated clips, against the same clips converted whole.
class ClipPiecesRun : public piecestest::PiecesFixture {
protected:
    // Runs once for the suite, so the tests share these files and must not change them. The order
    // matters: the plain clip is made before the rotation is appended to the same argument list.
    static void SetUpTestSuite() {
        clips_ = new QTemporaryDir;
        ClipSpec spec;
        spec.seconds = 6;
        spec.codecArgs << "-metadata"
                       << "creation_time=2024-05-06T07:08:09.000000Z"
                       << "-timecode"
                       << "01:00:00:00";
        plainClip_ = testsupport::makeClip(clips_->filePath("plain.mp4"), spec);
        spec.codecArgs << "-metadata:s:v:0"
                       << "rotate=90";
        rotatedClip_ = testsupport::makeClip(clips_->filePath("rotated.mp4"), spec);
        ClipSpec hd;
        hd.seconds = 3;
        hd.width = 1280;
        hd.height = 720;
        // Drops the last two arguments, the rotation pair, and keeps the creation time and
        // timecode. Anything appended to the list after that pair would break this cut.
        hd.codecArgs = spec.codecArgs.mid(0, spec.codecArgs.size() - 2);
        hdClip_ = testsupport::makeClip(clips_->filePath("hd.mp4"), hd);
        watermark_ = clips_->filePath("mark.png");
        testsupport::runTool("ffmpeg", {"-nostdin", "-v", "error", "-f", "lavfi", "-i", "color=red:s=64x32",
                                        "-frames:v", "1", watermark_});
    }
    static void TearDownTestSuite() {
        delete clips_;
        clips_ = nullptr;
    }
    // A failed assertion here keeps the test body from running, so a clip that could not be
    // generated shows up as such and not as a conversion error.
    void SetUp() override {
        ASSERT_FALSE(plainClip_.isEmpty());
        ASSERT_FALSE(rotatedClip_.isEmpty());
        ASSERT_FALSE(hdClip_.isEmpty());
        ASSERT_TRUE(QFile::exists(watermark_));
        PiecesFixture::SetUp();
    }

    enum class Source { plain, rotated, hd };
    // Nothing probes the file, so these values must be kept in step with what the suite setup
    // generates. The rotated clip is recorded upright, 180x320, although its file is coded as
    // 320x180.
    ClipItem clip(Source source = Source::plain) const {
        ClipItem item(QUrl::fromLocalFile(source == Source::rotated ? rotatedClip_
                                          : source == Source::hd    ? hdClip_
                                                                    : plainClip_));
        item.duration = source == Source::hd ? 3.0 : 6.0;
        item.width = source == Source::hd ? 1280 : source == Source::rotated ? 180 : 320;
        item.height = source == Source::hd ? 720 : source == Source::rotated ? 320 : 180;
        item.fps = 25;
        item.codecName = QStringLiteral("h264");
        item.hasAudio = true;
        item.timecode = QStringLiteral("01:00:00:00");
        item.grade.exposure = 0.3;
        item.grade.saturation = 1.2;
        return item;
    }

    // Hides the base class's version, which takes a list of clips, hence the qualified call.
    ExportPlan plan(const ClipItem& item, int pieces, const QString& folder) const {
        return PiecesFixture::plan({item}, pieces, folder);
    }

    static inline QTemporaryDir* clips_ = nullptr;
    static inline QString plainClip_;
    static inline QString rotatedClip_;
    static inline QString hdClip_;
    static inline QString watermark_;
};

// In three pieces a clip holds exactly the frames of its conversion in one piece, in order, with the same
// sound, tags and timecode, whether it is whole, trimmed, rotated under a watermark, or an untagged HD clip
// (read as BT.709 however its piece is sought); and the commands a dry run prints make the same file.
TEST_F(ClipPiecesRun, ThreePiecesHoldEveryFrameOnceAsTheWholeClipDoes) {
    struct Case {
        const char* what;
        Source source;
        double in;
        std::optional<double> out;
        bool watermark;
    };
    // The second case keeps 3.6 s, or 90 frames at 25 fps. The third starts at 0.53 s, which is
    // 13.25 frames in, so its in point falls between two frames.
    const Case cases[] = {
        {"whole", Source::plain, 0, std::nullopt, false},
        {"trimmed", Source::plain, 1.0, 4.6, false},
        {"rotated under a watermark, from an in point off the frames", Source::rotated, 0.53, std::nullopt,
         true},
        {"untagged HD", Source::hd, 0, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClipItem item = clip(c.source);
        item.inPoint = c.in;
        item.outPoint = c.out;
        // Applied to the whole, pieced and dry plans alike, so that they differ only in piece
        // count, folder and recorder.
        const auto withMark = [&](ExportPlan p) {
            if (c.watermark) {
                p.watermark = WatermarkOverlay{watermark_, 0.6, 0.1, 0.25, 0.7, 2.0};
            }
            return p;
        };
        // Seven characters keep the names free of spaces and still distinct. Each conversion gets
        // its own folder, so the listing below can expect exactly one file.
        const QString folder = QString::fromLatin1(c.what).left(7);
        const auto whole = convert(withMark(plan(item, 1, folder + "-whole")));
        const auto pieces = convert(withMark(plan(item, 3, folder + "-pieces")));
        ASSERT_TRUE(whole && pieces);
        ASSERT_EQ(whole->outcome, ExportRun::ClipOutcome::converted) << whole->error.toStdString();
        ASSERT_EQ(pieces->outcome, ExportRun::ClipOutcome::converted) << pieces->error.toStdString();
        EXPECT_TRUE(pieces->notice.isEmpty()) << pieces->notice.toStdString();
        EXPECT_EQ(entries(folder + "-pieces"), QStringList{QFileInfo(pieces->output).fileName()})
            << "no piece or list is left beside the output";

        const QStringList expected = frameHashes(whole->output, "v");
        // Keeps two empty hash lists from passing as equal. The shortest case, 3 s of HD at 25
        // fps, has 75 frames.
        ASSERT_GT(expected.size(), 50);
        EXPECT_EQ(frameHashes(pieces->output, "v").size(), expected.size());
        EXPECT_EQ(frameHashes(pieces->output, "v"), expected);
        const QStringList sound = frameHashes(whole->output, "a");
        EXPECT_FALSE(sound.isEmpty());
        EXPECT_EQ(frameHashes(pieces->output, "a"), sound);
        EXPECT_EQ(formatTags(pieces->output), formatTags(whole->output));
        // Shows that the equality above did not just compare two empty strings.
        EXPECT_TRUE(formatTags(pieces->output).contains("2024-05-06T07:08:09"));

        // The dry run's commands, run as printed, in the folders they name.
        QList<std::pair<QStringList, QString>> commands;
        ExportPlan dry = withMark(plan(item, 3, folder + "-dry"));
        dry.recorder = [&](const QString& program, const QStringList& arguments,
                           const QString& workingFolder) {
            commands.append({QStringList{program} + arguments, workingFolder});
        };
        const auto recorded = convert(std::move(dry));
        ASSERT_TRUE(recorded);
        // Looks for an argument that is exactly "concat", while the next count searches the joined
        // command text and so also finds its option inside a longer argument.
        const qsizetype joins = std::count_if(commands.cbegin(), commands.cend(),
                                              [](const auto& c) { return c.first.contains("concat"); });
        EXPECT_EQ(joins, 1);
        EXPECT_EQ(std::count_if(commands.cbegin(), commands.cend(),
                                [](const auto& c) { return c.first.join(' ').contains("-movie_timescale"); }),
                  3);
        // Keeps the recorded order, since the join can only read pieces that earlier commands have
        // written.
        for (const auto& [command, workingFolder] : commands) {
            ASSERT_TRUE(testsupport::runTool(command.first(), command.mid(1), 120000, workingFolder))
                << command.join(' ').toStdString();
        }
        // The recorded run only named this file; it exists because the commands were run just
        // above.
        EXPECT_EQ(frameHashes(recorded->output, "v"), expected);
    }
}

// A stop in the middle ends every piece and leaves neither a piece, nor its list, nor an output.
TEST_F(ClipPiecesRun, AStopInTheMiddleLeavesNoPiece) {
    // Has to be in place before the conversion starts its tools. At full speed a clip of six
    // seconds could be done before the stop is asked for.
    const testsupport::PacedFFmpeg paced(20, 0.25);
    bool stopAsked = false;
    const auto result = convert(plan(clip(), 3, "out"), [&](ExportRun& run) {
        QObject::connect(&run, &ExportRun::clipProgress, [&](int, double fraction) {
            // The flag is set before stopping, so a later progress report cannot count the
            // processes or stop the run again.
            if (fraction > 0.05 && !stopAsked) {
                stopAsked = true;
                EXPECT_GE(testsupport::runningChildTools("ffmpeg"), 3) << testsupport::childProcesses();
                run.stop();
            }
        });
    });
    ASSERT_TRUE(stopAsked);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->outcome, ExportRun::ClipOutcome::stopped);
    EXPECT_TRUE(entries("out").isEmpty()) << entries("out").join(' ').toStdString();
}

// One piece that fails fails the clip with what went wrong, ends the others and keeps nothing.
TEST_F(ClipPiecesRun, AFailedPieceFailsTheClipWithItsReason) {
    const QTemporaryDir tools;
    // The link is named ffmpeg so that a search of PATH finds the script in place of the real
    // tool.
    ASSERT_TRUE(QFile::link(testsupport::supportTool("fake-ffmpeg-failing-on.sh"),
                            QDir(tools.path()).filePath("ffmpeg")));
    const testsupport::ScopedEnv real("LOOMCUT_REAL_FFMPEG", testsupport::realFFmpeg().toUtf8());
    // The third piece's seek, half a frame before frame 100; no other command holds that time.
    const testsupport::ScopedEnv failOn("LOOMCUT_FAKE_FAIL_ON", "3.980");
    // The folder goes in front of the existing PATH, so the link wins while other tools are still
    // found.
    const testsupport::ScopedEnv pathEnv("PATH",
                                         (tools.path() + u':' + qEnvironmentVariable("PATH")).toUtf8());
    // Six seconds at 25 fps are 150 frames, so the three pieces start at frames 0, 50 and 100.
    // Frame 100 is at 4.0 s, and half a frame, 0.02 s, earlier gives the 3.980 that triggers the
    // failure.
    const auto result = convert(plan(clip(), 3, "out"));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->outcome, ExportRun::ClipOutcome::failed);
    // The error has to name the source clip, which the user knows, and not just a piece.
    EXPECT_TRUE(result->error.contains("plain.mp4")) << result->error.toStdString();
    EXPECT_TRUE(entries("out").isEmpty()) << entries("out").join(' ').toStdString();
}

} // namespace
