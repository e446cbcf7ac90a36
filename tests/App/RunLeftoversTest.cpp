#include "AppModelTestSupport.h"

#include "Engine/FileLock.h"
#include "Engine/WorkingFile.h"
#include "Export/ExportRun.h"

#include <QFile>
#include <QProcess>

#include <signal.h>
#include <unistd.h>

using testsupport::ClipSpec;
using testsupport::waitUntil;

namespace {

// Another program of ours at work: a process that holds the lock of a file until it is killed.
class LockHolder {
public:
    explicit LockHolder(const QString& path) {
        // One process, which holds the lock itself: the shell takes it on a descriptor that sleep inherits.
        process_.start(QStringLiteral("sh"),
                       {QStringLiteral("-c"), QStringLiteral("exec 9>>\"$1\"; flock -x 9; exec sleep 60"),
                        QStringLiteral("sh"), path});
        process_.waitForStarted();
        waitUntil([&] { return FileLock::isHeldByAnyone(path); }, 5000);
    }
    ~LockHolder() { killHard(); }
    void killHard() {
        if (process_.state() != QProcess::NotRunning) {
            ::kill(pid_t(process_.processId()), SIGKILL);
            process_.waitForFinished();
        }
    }

private:
    QProcess process_;
};

void touch(const QString& path, const QByteArray& bytes = "something") {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class RunLeftovers : public AppModelTest {};

TEST(EndedEarly, OnlyAShortfallOfMoreThanHalfASecondAndTwoPercentCounts) {
    struct Case {
        double made, asked;
        QString notice;
    };
    const Case cases[] = {
        {10.0, 20.0, "ended early: 10.0 s of 20.0 s could be read"},
        {19.45, 20.0, "ended early: 19.4 s of 20.0 s could be read"},
        {19.6, 20.0, ""},  // half a second short at most
        {99.0, 100.0, ""}, // a second short, but 1 %
        {0.2, 1.0, "ended early: 0.2 s of 1.0 s could be read"},
        {0.6, 1.0, ""},
        {21.0, 20.0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExportRun::endedEarlyNotice(c.made, c.asked), c.notice) << c.made << " of " << c.asked;
    }
}

// The first half of a file whose index is at its start: it probes as 20 s and converts to the 10 s that are
// there. The clip is converted, and its row and the status say what happened.
TEST_F(RunLeftovers, ASourceThatEndsEarlyIsConvertedAndSaysSo) {
    ClipSpec spec;
    spec.seconds = 20;
    spec.audio = false;
    spec.codecArgs << "-movflags"
                   << "+faststart";
    QFile whole(clip("whole.mp4", spec));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    const QString half = file("half.mp4", bytes.left(bytes.size() / 2));
    addAndProbe({half, clip("b.mp4")});
    ASSERT_EQ(model->clips().at(0).duration, 20.0);

    ASSERT_TRUE(convert());
    EXPECT_EQ(statuses(), (QList<ClipStatus>{ClipStatus::done, ClipStatus::done}));
    EXPECT_EQ(model->clips().at(0).notice, QStringLiteral("ended early: 10.0 s of 20.0 s could be read"));
    EXPECT_EQ(model->clips().at(1).notice, std::nullopt);
    EXPECT_EQ(
        model->statusMessage(),
        QStringLiteral("Done: converted 2 clips. half.mp4 ended early: 10.0 s of 20.0 s could be read."));
    EXPECT_EQ(outputEntries(), (QStringList{"b_graded.mp4", "half_graded.mp4"}));

    // A new run starts without the old notice.
    model->removeClip(model->clips().at(0).id);
    ASSERT_TRUE(convert());
    EXPECT_EQ(model->clips().at(0).notice, std::nullopt);
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Done: converted 1 clip."));
}

// A run removes the working files that killed runs left in its folder, never those another program is still
// writing, nor anything of the user's, whatever it is called.
TEST_F(RunLeftovers, WorkingFilesOfProgramsThatAreGoneAreRemovedByTheNextRun) {
    ASSERT_TRUE(QDir().mkpath(outputDir()));
    const QDir out(outputDir());
    const QString killed = WorkingFile::nameFor(out.filePath("old_graded.mp4"));
    touch(killed);                                                       // its program was killed
    touch(WorkingFile::nameFor(out.filePath("Loomcut_2024-01-01.mp4"))); // a join's, killed too
    const QString live = WorkingFile::nameFor(out.filePath("live_graded.mp4"));
    touch(live);
    LockHolder writer(live);
    ASSERT_TRUE(FileLock::isHeldByAnyone(live));
    const QStringList usersFiles{".holiday.partial.mp4", ".notes.partial.txt", ".notes.txt",
                                 ".x.loomcut-1234.partial.mp4", "mine.mp4"};
    for (const QString& name : usersFiles) {
        touch(out.filePath(name));
    }

    addAndProbe({clip("a.mp4")});
    ASSERT_TRUE(convert());
    EXPECT_EQ(statuses(), QList<ClipStatus>{ClipStatus::done});
    QStringList expected = usersFiles + QStringList{QFileInfo(live).fileName(), "a_graded.mp4"};
    expected.sort();
    EXPECT_EQ(outputEntries(), expected);

    // Once that program is killed, its file is abandoned too.
    writer.killHard();
    ASSERT_TRUE(convert());
    expected = usersFiles + QStringList{"a_graded-2.mp4", "a_graded.mp4"};
    expected.sort();
    EXPECT_EQ(outputEntries(), expected);
}

// However the program ends while it converts (the window closed, Quit, the session ending), the model goes
// with it: its ffmpeg is ended and the working file it was writing is removed.
TEST_F(RunLeftovers, EndingTheProgramMidRunLeavesNoWorkingFileAndNoFfmpeg) {
    const testsupport::PacedFFmpeg paced; // the end comes mid-clip on any machine
    addAndProbe({clip("a.mp4")});
    model->exporter().start();
    ASSERT_TRUE(waitUntil([&] { return model->clips().at(0).progress > 0; }, 60000));
    ASSERT_EQ(outputEntries().size(), 1) << outputEntries().join(' ').toStdString();
    ASSERT_TRUE(WorkingFile::isWorkingName(outputEntries().first()));

    model.reset();
    EXPECT_EQ(testsupport::runningChildTools(QStringLiteral("ffmpeg")), 0) << testsupport::childProcesses();
    EXPECT_TRUE(outputEntries().isEmpty()) << outputEntries().join(' ').toStdString();
}

// The session folders of programs that were killed are removed when the next one starts; a running
// program's stays.
TEST_F(RunLeftovers, SessionFoldersOfProgramsThatAreGoneAreRemoved) {
    const QByteArray savedTmp = qgetenv("TMPDIR");
    const QString tmp = QDir(root.path()).filePath("tmp");
    QDir().mkpath(tmp);
    qputenv("TMPDIR", QFile::encodeName(tmp));
    const QString privateFolder = QDir(tmp).filePath(QStringLiteral("Loomcut-%1").arg(getuid()));
    {
        auto running = std::make_unique<AppModel>();
        const QString runningSession = running->workspace();
        ASSERT_EQ(QFileInfo(runningSession).path(), privateFolder);

        const QDir folder(privateFolder);
        ASSERT_TRUE(folder.mkpath("session-killed"));
        touch(folder.filePath("session-killed/owner.lock"), "");
        touch(folder.filePath("session-killed/active-lut.cube"));
        ASSERT_TRUE(folder.mkpath("session-old"));
        touch(folder.filePath("session-old/still.png"));
        ASSERT_TRUE(testsupport::runTool("touch", {"-d", "2 hours ago", folder.filePath("session-old")}));
        ASSERT_TRUE(folder.mkpath("session-new"));
        touch(folder.filePath("session-new/still.png"));
        ASSERT_TRUE(folder.mkpath("not-a-session"));

        AppModel next;
        QStringList expected{"not-a-session", "session-new", QFileInfo(next.workspace()).fileName(),
                             QFileInfo(runningSession).fileName()};
        expected.sort();
        EXPECT_EQ(folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name), expected);

        // Ended normally, a program takes its session with it.
        running.reset();
        EXPECT_FALSE(QFileInfo::exists(runningSession));
    }
    qputenv("TMPDIR", savedTmp);
}
