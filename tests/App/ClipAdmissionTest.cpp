/*
 * Drops a mixed set of files on the model and checks which become clips and how the others are
 * explained. The files differ in content as well as in name, so a real clip with an odd extension
 * and a pipe with a video's extension are both covered. The model probes them in the background;
 * the test waits for the pass to end, then compares the list with the single status line.
 */
#include "App/LookController.h"
#include "AppModelTestSupport.h"

#include <QFile>
#include <QImage>

#include <sys/stat.h>

// Which dropped files become clips: whatever ffprobe finds a moving picture in, whatever its name, and the
// rest named with the reason in one status line.

namespace {

using ClipAdmissionTest = AppModelTest;

// Names in list order, so a comparison also checks the order of the clips.
QStringList clipNames(const AppModel& model) {
    QStringList names;
    for (const ClipItem& clip : model.clips()) {
        names << clip.name;
    }
    return names;
}

TEST_F(ClipAdmissionTest, FilesAreClipsByWhatIsInThemAndWhatIsNotIsNamedInOneLine) {
    const QString fifo = sourcePath("fifo.mp4");
    // Opening a pipe that has no writer blocks the reader, so a probe or LUT reader that opened
    // one would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString lutPipe = sourcePath("look.cube");
    ASSERT_EQ(::mkfifo(QFile::encodeName(lutPipe).constData(), 0600), 0);
    const QString song = sourcePath("song.m4a");
    ASSERT_TRUE(testsupport::runTool("ffmpeg", {"-nostdin", "-v", "error", "-f", "lavfi", "-i",
                                                "sine=duration=0.5", "-c:a", "aac", song}));
    const QString photo = sourcePath("photo.jpg");
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(photo));
    const QString capture = sourcePath("capture.bin"); // a recorder's own name for a real clip
    ASSERT_TRUE(QFile::copy(clip("one.mp4"), capture));
    // A file URL with the host localhost still means this machine, unlike the one for
    // elsewhere.example, and must be accepted.
    QUrl onThisHost = QUrl::fromLocalFile(clip("b.mp4"));
    onThisHost.setHost("localhost");

    // Connected before the files are added, so the end of the pass cannot be missed.
    bool finished = false;
    QObject::connect(model.get(), &AppModel::probePassFinished, [&] { finished = true; });
    model->addURLs({QUrl::fromLocalFile(clip("a.mp4")), QUrl::fromLocalFile(fifo),
                    QUrl::fromLocalFile(lutPipe), QUrl("file://elsewhere.example/x.mp4"),
                    QUrl::fromLocalFile(file("notes.txt", "hello")), QUrl::fromLocalFile(song),
                    QUrl::fromLocalFile(photo), QUrl::fromLocalFile(capture), onThisHost});
    ASSERT_TRUE(testsupport::waitUntil([&] { return finished && !model->isProbing(); }, 30000));

    // Nine files were dropped: these three are kept in drop order, and the other six appear in the
    // status line.
    EXPECT_EQ(clipNames(*model), (QStringList{"a.mp4", "b.mp4", "capture.bin"}));
    for (const ClipItem& clip : model->clips()) {
        // The localhost host is dropped from the stored URL, leaving a plain local one.
        EXPECT_TRUE(clip.url.host().isEmpty()) << clip.url.toString().toStdString();
        EXPECT_NEAR(clip.duration.value_or(0), 1.0, 0.1) << clip.name.toStdString();
        EXPECT_FALSE(clip.errorMessage) << clip.name.toStdString();
    }
    EXPECT_EQ(model->statusMessage().value_or(""),
              "6 files skipped: fifo.mp4 is not a regular file; look.cube is not a regular file; "
              "file://elsewhere.example/x.mp4 is not a local file; notes.txt is not a video; song.m4a has no "
              "picture; photo.jpg is a still image");
    // Nothing waits on the pipes.
    EXPECT_EQ(testsupport::runningChildTools("ffprobe"), 0);
    // The pipe named look.cube must not have been taken as a LUT because of its extension.
    EXPECT_FALSE(model->look().lutURL());

    // One file alone reads as one.
    model->addURLs({QUrl::fromLocalFile(song)});
    ASSERT_TRUE(testsupport::waitUntil([&] { return !model->isProbing(); }, 30000));
    EXPECT_EQ(model->statusMessage().value_or(""), "1 file skipped: song.m4a has no picture");
}

} // namespace
