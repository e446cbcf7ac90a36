/*
 * Tests how converted parts are joined into one file, first as text and arguments, then with real
 * ffmpeg runs. A join writes a list file beside its output, tries to copy the streams, and encodes
 * again when the parts don't fit together. The fixture makes its source clips once for the suite,
 * converts them into one-second parts inside a folder of the test's own, and joins those. Most
 * checks read the result back, through its streams, its frames and what is left in the folder.
 */
#include "Engine/Concat.h"
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace enginetest;
using testsupport::await;
using testsupport::ClipSpec;
using testsupport::makeClip;

namespace {

const EncoderChoice x264 = EncoderCatalog::softwareEncoder(VideoCodec::h264);

TEST(ConcatLists, NamesThePartsBesideTheListAndQuotesEachOnItsOwnLine) {
    // Parts in the list's folder are named with "./", so that a name such as a:b.mp4 isn't taken
    // for a URL with the protocol "a". Parts elsewhere keep their full path. A quote inside a name
    // closes the quoted text, stands escaped and opens it again: it's becomes it'\''s.
    EXPECT_EQ(concat::concatListText({"/a/one.mp4", "/a/it's.mp4", "/b/a:b.mp4"}, "/a"),
              "file './one.mp4'\nfile './it'\\''s.mp4'\nfile '/b/a:b.mp4'\n");
    EXPECT_EQ(concat::concatListText({"/b/a:b.mp4"}, "/b/"), "file './a:b.mp4'\n");
    // Without a folder to relate to, a bare name is made absolute against the current directory.
    EXPECT_EQ(concat::concatListText({"part.mp4"}),
              "file '" + QDir::current().absoluteFilePath("part.mp4") + "'\n");
    // Two joins into the same folder must not write to one list.
    EXPECT_NE(concat::uniqueConcatListName(), concat::uniqueConcatListName());
}

TEST(ConcatLists, CopyAndReencodingArguments) {
    // German number formatting uses a decimal comma, which must not find its way into the
    // arguments.
    ScopedGermanLocale locale;
    const QStringList opening{"-nostdin", "-hide_banner", "-loglevel", "error", "-y",        "-f",
                              "concat",   "-safe",        "0",         "-i",    "./list.txt"};
    const QStringList closing{"-movflags", "+faststart", "-progress", "pipe:1", "-nostats", "/o/all.mp4"};
    EncodeSettings settings;
    settings.codec = VideoCodec::h264;
    settings.quality = QualityPreset::high;
    // With copying asked for, codec, size and encoder leave no trace in the command.
    EXPECT_EQ(concat::concatArguments("./list.txt", "/o/all.mp4", true, settings, 1920, 1080, x264),
              (opening + QStringList{"-c", "copy"} + closing));
    EXPECT_EQ(concat::concatArguments("./list.txt", "/o/all.mp4", false, settings, 1920, 1080, x264),
              (opening +
               QStringList{"-c:v", "libx264", "-b:v", "18662k", "-preset", "fast", "-pix_fmt", "yuv420p",
                           "-c:a", "aac", "-b:a", "192k"} +
               closing));

    settings.codec = VideoCodec::hevc;
    settings.quality = QualityPreset::balanced;
    settings.removeAudio = true;
    const EncoderChoice x265 = EncoderCatalog::softwareEncoder(VideoCodec::hevc);
    EXPECT_EQ(concat::concatArguments("./list.txt", "/o/all.mp4", false, settings, 1920, 1080, x265),
              (opening +
               QStringList{"-c:v", "libx265", "-b:v", "7880k", "-preset", "fast", "-x265-params",
                           "log-level=error", "-pix_fmt", "yuv420p", "-tag:v", "hvc1", "-an"} +
               closing));

    // The second HEVC candidate is the VA-API one; the checks below depend on that order.
    const EncoderChoice vaapi = EncoderCatalog::candidates(VideoCodec::hevc).at(1);
    const QStringList uploaded =
        concat::concatArguments("./list.txt", "/o/all.mp4", false, settings, 1920, 1080, vaapi);
    // The first five arguments are general options, so the device stands before the input.
    EXPECT_EQ(uploaded.mid(5, 2), (QStringList{"-vaapi_device", "/dev/dri/renderD128"}));
    EXPECT_EQ(uploaded.mid(uploaded.indexOf("-vf"), 4),
              (QStringList{"-vf", "format=nv12,hwupload", "-c:v", "hevc_vaapi"}));
    // The frames reach this encoder as uploaded surfaces, and the software pixel format is already
    // set by format=nv12 before the upload.
    EXPECT_FALSE(uploaded.contains("-pix_fmt"));
}

class Concat : public ::testing::Test {
protected:
    // Making clips takes ffmpeg runs, so it is done once. A failure here leaves an empty path,
    // which SetUp() then turns into a failure of each test.
    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        source = makeClip(dir->filePath("source.mp4"));
        ClipSpec black;
        black.audio = false;
        black.videoSource = "color";
        const QString blackClip = makeClip(dir->filePath("black.mp4"), black);
        rotated = dir->filePath("rotated.mp4");
        // The stream is copied and only a rotation tag added: the stored picture stays landscape,
        // and it is the tag that turns it upright.
        if (blackClip.isEmpty() ||
            !testsupport::runTool("ffmpeg", {"-nostdin", "-loglevel", "error", "-i", blackClip, "-c", "copy",
                                             "-metadata:s:v:0", "rotate=90", rotated})) {
            rotated.clear();
        }
    }
    // Deleting the object also removes the folder with the shared clips.
    static void TearDownTestSuite() { delete dir; }

    void SetUp() override {
        ASSERT_FALSE(source.isEmpty());
        ASSERT_FALSE(rotated.isEmpty());
    }

    // A part as a join converts it: normalized, with stereo audio.
    QString part(const QString& name, const QString& input, VideoCodec codec,
                 VideoNormalization normalization, bool hasAudio = true) {
        ConversionRequest r;
        r.input = input;
        r.output = out.filePath(name);
        r.settings.codec = codec;
        // One second for each part; the durations expected of the joins are sums of these.
        r.duration = 1;
        r.hasAudio = hasAudio;
        r.normalization = normalization;
        const auto result = await(service.convertClip(r, {}));
        // An ASSERT can't be used in a function that returns a value, so a failed conversion is
        // recorded here and the path is returned all the same.
        EXPECT_TRUE(result.ok()) << result.error().message().toStdString();
        return r.output;
    }

    // Waits for the join to end, so the vector behind fractions has to live only as long as this
    // call. The codec and the size count only if the parts must be encoded again.
    Result<QString> join(const QStringList& parts, const QString& output, VideoCodec codec, int width,
                         int height, std::vector<double>* fractions = nullptr) {
        EncodeSettings settings;
        settings.codec = codec;
        return await(service.concatenate(parts, output, 2.0, settings, width, height, [fractions](double f) {
            if (fractions) {
                fractions->push_back(f);
            }
        }));
    }

    bool listFileLeft() const {
        // The list's name starts with a dot, so without QDir::Hidden it would be missed and this
        // would report nothing left.
        return !QDir(out.path()).entryList({".concat-*"}, QDir::Files | QDir::Hidden).isEmpty();
    }

    static inline QTemporaryDir* dir = nullptr;
    static inline QString source, rotated;
    // GoogleTest builds a new fixture for each test, so each starts with an empty output folder.
    QTemporaryDir out;
    FFmpegService service;
};

// 320 × 180 at 25 frames a second with audio: parts made with it in one codec can be joined by
// copying.
const VideoNormalization small{320, 180, 25, true};

TEST_F(Concat, CompatiblePartsAreCopiedIntoOneFile) {
    const QStringList parts{part("a.mp4", source, VideoCodec::hevc, small),
                            part("b.mp4", source, VideoCodec::hevc, small)};
    std::vector<double> fractions;
    const QString output = out.filePath("joined.mp4");
    // H.264 is asked for while the parts are HEVC, so the codec of the result tells a copy from an
    // encode.
    const auto result = join(parts, output, VideoCodec::h264, 320, 180, &fractions);
    ASSERT_TRUE(result.ok()) << result.error().message().toStdString();
    const Streams streams = streamsOf(output);
    EXPECT_EQ(streams.videoCodec, "hevc"); // copied, not encoded again as asked for a fall-back
    EXPECT_NEAR(streams.duration, 2.0, 0.1);
    EXPECT_EQ(streams.audioCodec, "aac");
    EXPECT_TRUE(decodesWholly(output));
    EXPECT_FALSE(listFileLeft());
    // The vector must hold something before back() may be called on it.
    ASSERT_FALSE(fractions.empty());
    EXPECT_GE(fractions.back(), 0.95);
}

TEST_F(Concat, PartsThatDifferAreEncodedAgainAndPlayThrough) {
    struct Case {
        const char* name;
        VideoCodec second;
        VideoNormalization secondSize;
    };
    const Case cases[] = {
        {"codecs", VideoCodec::hevc, small},
        {"sizes", VideoCodec::h264, VideoNormalization{256, 256, 25, true}},
    };
    for (const auto& c : cases) {
        const QStringList parts{part(QString("%1-1.mp4").arg(c.name), source, VideoCodec::h264, small),
                                part(QString("%1-2.mp4").arg(c.name), source, c.second, c.secondSize)};
        const QString output = out.filePath(QString("%1.mp4").arg(c.name));
        const auto result = join(parts, output, VideoCodec::h264, 320, 180);
        ASSERT_TRUE(result.ok()) << c.name << ": " << result.error().message().toStdString();
        const Streams streams = streamsOf(output);
        EXPECT_EQ(streams.videoCodec, "h264") << c.name;
        EXPECT_EQ(streams.audioCodec, "aac") << c.name;
        EXPECT_NEAR(streams.duration, 2.0, 0.1) << c.name;
        EXPECT_TRUE(decodesWholly(output)) << c.name;
        EXPECT_FALSE(listFileLeft()) << c.name;
        // Every frame of both parts has the joined size: a copy would keep the second part's 256x256.
        if (c.second == VideoCodec::h264) {
            const Frames frames = framesOf(output);
            // Two parts of one second at 25 frames a second make 50 frames, give or take one at
            // the seam.
            EXPECT_NEAR(frames.sizes.size(), 50, 1) << c.name;
            EXPECT_EQ(frames.sizes.count(QSize(320, 180)), frames.sizes.size()) << c.name;
        }
    }
}

// No folder path is written into the list or read back from it as a URL: parts in a folder whose name holds
// a line break, "?" and "#" are joined, by copy and by encoding, and leave nothing beside them.
TEST_F(Concat, PartsInAFolderOfAnyNameAreJoined) {
    const QString folder = out.filePath("tmp\nwith?odd#name");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString first = part("first.mp4", source, VideoCodec::h264, small);
    const QString second =
        part("second.mp4", source, VideoCodec::h264, VideoNormalization{256, 256, 25, true});
    const QStringList parts{folder + "/a:1.mp4", folder + "/it's 2.mp4", folder + "/3.mp4"};
    ASSERT_TRUE(QFile::copy(first, parts[0]) && QFile::copy(first, parts[1]) &&
                QFile::copy(second, parts[2]));
    // The outputs get a folder of their own, so a leftover shows whether it was written beside the
    // parts or beside the result.
    const QString outputs = out.filePath("joined");
    ASSERT_TRUE(QDir().mkpath(outputs));
    for (const bool copyable : {true, false}) {
        const QString output = QDir(outputs).filePath(copyable ? "copied.mp4" : "encoded.mp4");
        // The first two parts are copies of one file and can be joined as they are. The third has
        // 256 × 256 frames, so taking it in forces an encode and makes the result three seconds
        // long.
        const auto result = join(copyable ? parts.mid(0, 2) : parts, output, VideoCodec::h264, 320, 180);
        ASSERT_TRUE(result.ok()) << result.error().message().toStdString();
        EXPECT_NEAR(streamsOf(output).duration, copyable ? 2.0 : 3.0, 0.1);
        EXPECT_TRUE(decodesWholly(output));
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"3.mp4", "a:1.mp4", "it's 2.mp4"}));
    EXPECT_EQ(QDir(outputs).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"copied.mp4", "encoded.mp4"}));
}

TEST_F(Concat, RotatedClipJoinsAtItsUprightSize) {
    const auto probed = await(service.probe(rotated));
    ASSERT_TRUE(probed.ok());
    const VideoNormalization portrait{probed.value().width.value_or(0), probed.value().height.value_or(0), 25,
                                      true};
    // The probe has to report the size as seen, 180 wide, and not the stored 320, or the portrait
    // checks below would test nothing.
    ASSERT_EQ(portrait.width, 180);
    // This clip has no sound, but its normalization asks for audio, so it gets a silent track and
    // matches the part that has one.
    const QStringList parts{part("turned.mp4", rotated, VideoCodec::h264, portrait, false),
                            part("landscape.mp4", source, VideoCodec::h264, portrait)};
    const QString output = out.filePath("portrait.mp4");
    ASSERT_TRUE(join(parts, output, VideoCodec::h264, 180, 320).ok());
    const Streams streams = streamsOf(output);
    EXPECT_EQ(QSize(streams.width, streams.height), QSize(180, 320));
    EXPECT_NEAR(streams.duration, 2.0, 0.1);
    EXPECT_TRUE(decodesWholly(output));
}

TEST_F(Concat, FailuresAreReportedAndLeaveNoListFileAndNoOutput) {
    // An empty list is refused with a message of its own.
    const auto none = join({}, out.filePath("x.mp4"), VideoCodec::h264, 320, 180);
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().message(), "No clips to concatenate.");

    const QString output = out.filePath("broken.mp4");
    // The first part is sound and the second doesn't exist, so the join fails with something
    // already there to write.
    const auto missing = join({part("ok.mp4", source, VideoCodec::h264, small), out.filePath("gone.mp4")},
                              output, VideoCodec::h264, 320, 180);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().kind(), FFmpegError::Kind::conversionFailed);
    EXPECT_TRUE(missing.error().message().contains("gone.mp4")) << missing.error().message().toStdString();
    EXPECT_FALSE(listFileLeft());
    // Only the good part remains: neither a list nor a half-written output.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"ok.mp4"});

    // Here the part exists and the output folder doesn't; the message has to name the output.
    const auto unwritable =
        join({out.filePath("ok.mp4")}, out.filePath("no/such/folder/all.mp4"), VideoCodec::h264, 320, 180);
    ASSERT_FALSE(unwritable.ok());
    EXPECT_TRUE(unwritable.error().message().contains("all.mp4"))
        << unwritable.error().message().toStdString();
    EXPECT_FALSE(listFileLeft());

    // The list holds one entry a line, so a name with a line break would end its entry early and
    // the rest would be read as another file. Quoting doesn't help, so the join refuses such a
    // name.
    const auto lineBreak = join({out.filePath("ok.mp4"), out.filePath("a\nfile '/etc/passwd'.mp4")},
                                out.filePath("injected.mp4"), VideoCodec::h264, 320, 180);
    ASSERT_FALSE(lineBreak.ok());
    EXPECT_TRUE(lineBreak.error().message().contains("line break"));
    EXPECT_FALSE(listFileLeft());
}

TEST_F(Concat, StopDuringTheCopyJoinEndsCancelledWithoutAFallBack) {
    const QStringList parts{part("s1.mp4", source, VideoCodec::h264, small),
                            part("s2.mp4", source, VideoCodec::h264, small)};
    const QString log = out.filePath("runs.log");
    // Put in place only after the parts are made, since those need the real ffmpeg.
    ScopedFakeTool fake("ffmpeg", testsupport::supportTool("fake-hanging-ffmpeg.sh"));
    ScopedEnv logTo("LOOMCUT_FAKE_LOG", QFile::encodeName(log));
    {
        QFile::remove(log);
        auto token = makeCancelToken();
        bool listWritten = false;
        EncodeSettings settings;
        const auto result = await(service.concatenate(
            parts, out.filePath("stopped.mp4"), 2.0, settings, 320, 180,
            [&](double) {
                // Looked up before the cancel: it shows that the list did exist during the run,
                // which gives the later check for its absence a meaning.
                listWritten = listFileLeft();
                token->cancel();
            },
            token));
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().kind(), FFmpegError::Kind::cancelled);
        EXPECT_TRUE(listWritten);
        EXPECT_FALSE(listFileLeft());
        const QStringList runs = linesOf(log);
        // One logged run, and that one a copy: a cancelled join must not be taken for parts that
        // don't fit and be started again as an encode.
        ASSERT_EQ(runs.size(), 1);
        EXPECT_TRUE(runs[0].contains("-c copy"));
        // The hanging process has to be gone as well; it may take a moment to end after the result
        // is in.
        EXPECT_TRUE(
            testsupport::waitUntil([] { return testsupport::runningChildTools("ffmpeg") == 0; }, 5000));
    }
}

} // namespace
