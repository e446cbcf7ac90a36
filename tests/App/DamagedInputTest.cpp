#include "AppModelTestSupport.h"

#include "Export/ExportRun.h"

#include <QFile>

#include <signal.h>
#include <unistd.h>

using testsupport::ClipSpec;
using testsupport::runTool;
using testsupport::waitUntil;

namespace {

// The ffmpeg processes this test process started, by process id.
QList<pid_t> childTools(const QString& name) {
    const auto output = runTool(QStringLiteral("pgrep"), {QStringLiteral("-P"), QString::number(getpid()),
                                                          QStringLiteral("-x"), name});
    QList<pid_t> pids;
    for (const QString& line : output.value_or(QString()).split('\n', Qt::SkipEmptyParts)) {
        pids << pid_t(line.toInt());
    }
    return pids;
}

ClipSpec slowSpec() {
    ClipSpec spec;
    spec.seconds = 8;
    spec.width = 640;
    spec.height = 360;
    return spec;
}

} // namespace

class DamagedInput : public AppModelTest {};

TEST_F(DamagedInput, AnFfmpegThatCrashesFailsTheClipInsteadOfStoppingTheRun) {
    addAndProbe({clip("slow.mp4", slowSpec()), clip("b.mp4")});
    model->exporter().start();
    ASSERT_TRUE(waitUntil([&] { return model->clips().at(0).progress > 0; }, 60000));
    const QList<pid_t> tools = childTools(QStringLiteral("ffmpeg"));
    ASSERT_EQ(tools.size(), 1);
    ASSERT_EQ(kill(tools.first(), SIGSEGV), 0);
    ASSERT_TRUE(waitForRunEnd());

    EXPECT_EQ(statuses(), (QList<ClipStatus>{ClipStatus::failed, ClipStatus::ready}));
    const std::optional<QString> message = model->clips().at(0).errorMessage;
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->contains("SIGSEGV")) << message->toStdString();
    EXPECT_EQ(model->errorMessage(), message);
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Finished: 0 succeeded, 1 failed."));
    EXPECT_TRUE(outputEntries().isEmpty()) << outputEntries().join(' ').toStdString();
}

// A file without a picture is refused when it is probed, in words that name it; the run then fails it with
// the same words.
TEST_F(DamagedInput, AFileWithoutVideoFailsAtProbingAndIsLeftOutOfTheRun) {
    const QString song = sourcePath("song.mp4");
    ASSERT_TRUE(runTool("ffmpeg", {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i", "sine=duration=1",
                                   "-c:a", "aac", song}));
    addAndProbe({song, clip("b.mp4")});
    const QString words = QStringLiteral("song.mp4 has no video stream.");
    EXPECT_EQ(model->clips().at(0).errorMessage, words);
    EXPECT_EQ(model->clips().at(0).duration, std::nullopt);
    EXPECT_EQ(model->clips().at(0).width, std::nullopt);
    EXPECT_EQ(model->clips().at(1).errorMessage, std::nullopt);

    EXPECT_EQ(model->clips().at(0).status, ClipStatus::failed);

    ASSERT_TRUE(convert());
    EXPECT_EQ(statuses(), (QList<ClipStatus>{ClipStatus::failed, ClipStatus::done}));
    EXPECT_EQ(model->clips().at(0).errorMessage, words);
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Done: converted 1 clip. 1 clip left out: ") + words);
    EXPECT_EQ(outputEntries(), QStringList{"b_graded.mp4"});
}

// A source damaged in the middle keeps its length, so its output does too, but the frames in the damage
// cannot be decoded: ffmpeg ends well with fewer of them. The clip is converted and says how many came out.
TEST_F(DamagedInput, ASourceDamagedInTheMiddleIsConvertedWithItsMissingFramesCounted) {
    ClipSpec spec;
    spec.seconds = 6; // 150 frames
    spec.audio = false;
    spec.codecArgs << "-movflags"
                   << "+faststart"; // the index is ahead of the damage and survives it
    QFile whole(clip("whole.mp4", spec));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    QByteArray bytes = whole.readAll();
    const qsizetype from = bytes.size() * 45 / 100;
    bytes.replace(from, bytes.size() / 10, QByteArray(bytes.size() / 10, '\0'));
    addAndProbe({file("damaged.mp4", bytes), clip("intact.mp4", spec)});
    ASSERT_EQ(model->clips().at(0).duration, 6.0);

    ASSERT_TRUE(convert());
    EXPECT_EQ(statuses(), (QList<ClipStatus>{ClipStatus::done, ClipStatus::done}));
    const auto frames =
        runTool("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=nb_frames",
                            "-of", "default=nw=1:nk=1", QDir(outputDir()).filePath("damaged_graded.mp4")});
    ASSERT_TRUE(frames);
    const int made = frames->trimmed().toInt();
    ASSERT_GT(made, 0);
    ASSERT_LT(made, 140);
    const QString notice = QStringLiteral("damaged: %1 of 150 frames could be read").arg(made);
    EXPECT_EQ(model->clips().at(0).notice, notice);
    EXPECT_EQ(model->clips().at(1).notice, std::nullopt);
    EXPECT_EQ(model->statusMessage(), "Done: converted 2 clips. damaged.mp4 " + notice + '.');
}

TEST(MissingFrames, OnlyMoreThanTwoFramesAndTwoPercentCount) {
    struct Case {
        qint64 made, expected;
        QString notice;
    };
    const Case cases[] = {
        {134, 150, "damaged: 134 of 150 frames could be read"},
        {146, 150, "damaged: 146 of 150 frames could be read"},
        {147, 150, ""},   // 2 % short at most
        {48, 50, ""},     // two frames short at most
        {2940, 3000, ""}, // sixty frames short, but 2 %
        {150, 150, ""},
        {151, 150, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExportRun::missingFramesNotice(c.made, c.expected), c.notice)
            << c.made << " of " << c.expected;
    }
}
