#include "EngineTestSupport.h"

#include "Engine/ToolFailure.h"

#include <gtest/gtest.h>

using namespace enginetest;
using testsupport::await;
using testsupport::ClipSpec;
using testsupport::makeClip;

namespace {

// What the engine writes to its log while a LogCapture lives. The handler is a plain function, so what it
// records has to live outside it.
QStringList capturedLog;

class LogCapture {
public:
    LogCapture() { previous_ = qInstallMessageHandler(&LogCapture::record); }
    ~LogCapture() {
        qInstallMessageHandler(previous_);
        capturedLog.clear();
    }

private:
    static void record(QtMsgType, const QMessageLogContext& context, const QString& message) {
        capturedLog << QString::fromLatin1(context.category) + QStringLiteral(": ") + message;
    }
    QtMessageHandler previous_ = nullptr;
};

QString writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? path : QString();
}

// Files that are not videos ffmpeg can convert, each failing in its own way, through real ffprobe and ffmpeg:
// the user reads what is wrong with which file, and the tool's own last line goes to the log.
TEST(ToolFailure, CommonCausesAreSaidInTheProgramsWordsNamingTheFile) {
    QTemporaryDir dir;
    ClipSpec spec;
    spec.seconds = 4;
    spec.audio = false;
    QFile whole(makeClip(dir.filePath("whole.mp4"), spec)); // its index is at its end
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QString cut = writeFile(dir.filePath("cut.mp4"), whole.read(whole.size() / 2));
    const QString song = dir.filePath("song.mp4");
    ASSERT_TRUE(testsupport::runTool("ffmpeg", {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                                                "sine=duration=1", "-c:a", "aac", song}));
    struct Case {
        QString file;
        QString words;
        QString toolLine; // what the log keeps of ffmpeg's own words
    };
    const Case cases[] = {
        {writeFile(dir.filePath("empty.mp4"), {}), "empty.mp4 is empty: it holds no video.",
         "Invalid data found when processing input"},
        {writeFile(dir.filePath("notes.mp4"), "a shopping list\n"),
         "notes.mp4 is not a video file that can be read.", "Invalid data found when processing input"},
        {cut, "cut.mp4 is damaged: its video cannot be read.", "Invalid data found when processing input"},
        {song, "song.mp4 has no video stream.", "add a trailing '?' to the map"},
    };
    FFmpegService service;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        ASSERT_FALSE(c.file.isEmpty());
        const auto probed = await(service.probe(c.file));
        ASSERT_FALSE(probed.ok());
        EXPECT_EQ(probed.error().message(), c.words);

        LogCapture log;
        ConversionRequest r;
        r.input = c.file;
        r.output = dir.filePath("out.mp4");
        r.duration = 1;
        r.width = 320;
        r.height = 180;
        const auto converted = await(service.convertClip(r, {}));
        ASSERT_FALSE(converted.ok());
        EXPECT_EQ(converted.error().message(), c.words);
        EXPECT_EQ(capturedLog.filter("loomcut.ffmpeg").filter(c.toolLine).size(), 1)
            << capturedLog.join('\n').toStdString();
        EXPECT_FALSE(QFileInfo::exists(r.output));

        const auto still = await(service.extractFrame(c.file, 0, dir.filePath("still.png"), 160));
        ASSERT_FALSE(still.ok());
        EXPECT_EQ(still.error().message(),
                  c.file == song ? QString("song.mp4 has no video stream.") : c.words);
    }
}

// What cannot be made here (a full disk, a file we may not read, a read-only disk) from the tools' own texts;
// what is not recognised reaches the user as the tool said it.
TEST(ToolFailure, DiskAndFileTroubleNamesWhatCouldNotBeWrittenOrRead) {
    struct Case {
        QString toolText;
        QString words;
    };
    const Case cases[] = {
        {"[mp4 @ 0x55d0] Error writing trailer\nav_interleaved_write_frame(): No space left on device",
         "There is no space left on the disk to write /out/clip.mp4."},
        {"/in/a.mp4: Permission denied", "a.mp4 cannot be read: permission denied."},
        {"/out/clip.mp4: Permission denied", "/out/clip.mp4 cannot be written: permission denied."},
        {"/out/clip.mp4: Read-only file system",
         "a.mp4 could not be saved: /out is on a read-only disk. Choose another output folder and convert it "
         "again."},
        {"/in/a.mp4: No such file or directory", "a.mp4 is no longer where it was added: it was moved, "
                                                 "renamed or deleted. Add it again from where it is "
                                                 "now."},
        {"/out/clip.mp4: No such file or directory",
         "a.mp4 could not be saved: the output folder /out is missing. Choose an output folder that exists "
         "and convert it again."},
        {"/out/clip.mp4: Not a directory",
         "a.mp4 could not be saved: the output folder /out is missing. Choose an output folder that exists "
         "and convert it again."},
        {"Unknown encoder 'libfoo'", "Unknown encoder 'libfoo'"},
    };
    for (const Case& c : cases) {
        const FFmpegError raw = FFmpegError::conversionFailed(c.toolText);
        EXPECT_EQ(ToolFailure::explained(raw, "ffmpeg", "/in/a.mp4", "/out/clip.mp4").message(), c.words)
            << c.toolText.toStdString();
    }
    for (const FFmpegError& other : {FFmpegError::cancelled(), FFmpegError::missingBinary("ffmpeg")}) {
        EXPECT_EQ(ToolFailure::explained(other, "ffmpeg", "/in/a.mp4", "/out/clip.mp4"), other);
    }
}

} // namespace
