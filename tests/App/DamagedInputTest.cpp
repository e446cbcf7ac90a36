#include "AppModelTestSupport.h"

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
    model->startConversion();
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
