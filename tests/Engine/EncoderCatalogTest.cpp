/*
 * Checks which video encoder gets picked, first through the static helpers that parse a listing
 * and build trial arguments, then through real choose and pin calls. Most of those calls run a
 * fake ffmpeg script, steered by environment variables that say what it lists and whose trial
 * passes; it logs its runs to a file that the tests count. The device check and the environment
 * have to be in place before choose is called, since a catalog keeps its answer. For that reason
 * tests that need several answers build a new catalog for each, and the cache tests share just a
 * file between them.
 */
#include "EngineTestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

using namespace enginetest;
using testsupport::await;

namespace {

// The legend rows have the same flag column as the encoder rows, so " V..... = Video" would be
// misread if parsing began above the dashes. Names come back in listing order, audio and subtitle
// encoders included.
TEST(EncoderCatalog, ReadsEncoderNamesBelowTheLegend) {
    const QString listing = "Encoders:\n"
                            " V..... = Video\n"
                            " A..... = Audio\n"
                            " .F.... = Frame-level multithreading\n"
                            " ------\n"
                            " V....D libx264              libx264 H.264 / AVC / MPEG-4 AVC (codec h264)\n"
                            " V....D h264_nvenc           NVIDIA NVENC H.264 encoder (codec h264)\n"
                            " A....D aac                  AAC (Advanced Audio Coding)\n"
                            " S..... ass                  ASS (Advanced SubStation Alpha) subtitle\n";
    EXPECT_EQ(EncoderCatalog::listedEncoders(listing), (QStringList{"libx264", "h264_nvenc", "aac", "ass"}));
    // Text without a line of dashes gives an empty list, not an error.
    EXPECT_EQ(EncoderCatalog::listedEncoders("garbage\n"), QStringList());
}

TEST(EncoderCatalog, EachEncoderHasItsOptionsAndTrial) {
    const auto h264 = EncoderCatalog::candidates(VideoCodec::h264);
    // Fatal, because the lines below index up to 2. The order is part of the contract: hardware
    // rows come first in order of preference, the software encoder last.
    ASSERT_EQ(h264.size(), 3);
    EXPECT_EQ(h264[0].encoderName, "h264_nvenc");
    EXPECT_TRUE(h264[1].vaapi);
    EXPECT_EQ(h264[2], EncoderCatalog::softwareEncoder(VideoCodec::h264));
    EXPECT_FALSE(h264[2].hardware);
    // Compares just the first two options, so later ones can change without touching this test.
    EXPECT_EQ(EncoderCatalog::softwareEncoder(VideoCodec::hevc).options.mid(0, 2),
              (QStringList{"-preset", "fast"}));

    const QStringList vaapiTrial = EncoderCatalog::trialArguments(h264[1]);
    // Takes the flag together with its value. Were the flag missing, indexOf would give -1 and the
    // slice would not equal the pair.
    EXPECT_EQ(vaapiTrial.mid(vaapiTrial.indexOf("-vaapi_device"), 2),
              (QStringList{"-vaapi_device", "/dev/dri/renderD128"}));
    // A missing flag would give -1 and pass here, so this check leans on the pair compared above.
    EXPECT_LT(vaapiTrial.indexOf("-vaapi_device"), vaapiTrial.indexOf("-i"));
    EXPECT_TRUE(vaapiTrial.contains("format=nv12,hwupload"));
    // After hwupload the frames are in device memory and already nv12, so no pixel format is asked
    // for on top.
    EXPECT_FALSE(vaapiTrial.contains("-pix_fmt"));
    const QStringList softwareTrial = EncoderCatalog::trialArguments(h264[2]);
    // The null muxer encodes without leaving a file. The tests below recognise a trial in the log
    // by this same "-f null -" ending.
    EXPECT_EQ(softwareTrial.mid(softwareTrial.size() - 3), (QStringList{"-f", "null", "-"}));
}

// Uses no fake tool and leaves the device check alone, so the expected answers hold where no
// hardware encoder can be chosen.
TEST(EncoderCatalog, PicksTheSoftwareEncodersOnThisMachine) {
    FFmpegService service;
    const EncoderChoice h264 = await(service.encoderFor(VideoCodec::h264));
    const EncoderChoice hevc = await(service.encoderFor(VideoCodec::hevc));
    EXPECT_EQ(h264, EncoderCatalog::softwareEncoder(VideoCodec::h264));
    EXPECT_EQ(hevc, EncoderCatalog::softwareEncoder(VideoCodec::hevc));
}

// Member order matters: log and logTo need dir, and service is built from *catalog. Destruction
// runs backwards, so the service goes before the catalog and the log variable is reset before the
// directory is removed.
class FakeEncoders : public ::testing::Test {
protected:
    // The fake machine has every device node the hardware rows need.
    void SetUp() override {
        catalog->setDeviceCheck([](const QString&) { return true; });
    }

    QTemporaryDir dir;
    QString log = dir.filePath("runs.log");
    ScopedEnv logTo{"LOOMCUT_FAKE_LOG", QFile::encodeName(log)};
    QString fake = testsupport::supportTool("fake-encoders-ffmpeg.sh");
    std::unique_ptr<EncoderCatalog> catalog = std::make_unique<EncoderCatalog>();
    FFmpegService service{*catalog};
};

TEST_F(FakeEncoders, HardwareRowsAreChosenWhenListedAndWorking) {
    // listed is what the fake offers, passing the encoders whose trial succeeds, and tried the
    // encoders expected in trial runs, in alphabetical order.
    struct Case {
        QByteArray listed, passing;
        VideoCodec codec;
        QString encoder;
        QStringList tried;
    };
    // In the third row h264_nvenc is listed but not passing, so its trial fails, h264_vaapi is
    // tried next and wins; both are in tried. In the row with libx265 and an empty passing list,
    // libx265 is still the answer, as software needs no passing trial. An empty listing also ends
    // at software.
    const Case cases[] = {
        {"libx264 h264_nvenc libx265 hevc_nvenc",
         "libx264 h264_nvenc libx265 hevc_nvenc",
         VideoCodec::h264,
         "h264_nvenc",
         {"h264_nvenc"}},
        {"libx264 h264_nvenc libx265 hevc_nvenc",
         "libx264 h264_nvenc libx265 hevc_nvenc",
         VideoCodec::hevc,
         "hevc_nvenc",
         {"hevc_nvenc"}},
        {"libx264 h264_nvenc h264_vaapi",
         "libx264 h264_vaapi",
         VideoCodec::h264,
         "h264_vaapi",
         {"h264_nvenc", "h264_vaapi"}},
        // The other codec's hardware encoder is no answer, nor a macOS one in a listing.
        {"h264_nvenc hevc_vaapi libx265",
         "h264_nvenc hevc_vaapi libx265",
         VideoCodec::hevc,
         "hevc_vaapi",
         {"hevc_vaapi"}},
        {"h264_videotoolbox libx264", "h264_videotoolbox libx264", VideoCodec::h264, "libx264", {}},
        {"libx264 h264_nvenc h264_vaapi",
         "libx264",
         VideoCodec::h264,
         "libx264",
         {"h264_nvenc", "h264_vaapi"}},
        {"libx265 hevc_vaapi", "", VideoCodec::hevc, "libx265", {"hevc_vaapi"}},
        {"", "", VideoCodec::h264, "libx264", {}},
    };
    for (const auto& c : cases) {
        // The log path is the same for all rows, so the runs of the row before would be counted
        // again.
        QFile::remove(log);
        // A catalog remembers what it worked out; a shared one would answer later rows from the
        // first listing.
        EncoderCatalog fresh;
        fresh.setDeviceCheck([](const QString&) { return true; });
        FFmpegService asking(fresh);
        ScopedEnv listed("LOOMCUT_FAKE_ENCODERS", c.listed);
        ScopedEnv passing("LOOMCUT_FAKE_PASSING", c.passing);
        const EncoderChoice choice = await(fresh.choose(asking.runner().catalogRunner(), fake, c.codec));
        EXPECT_EQ(choice.encoderName, c.encoder) << c.listed.constData();
        EXPECT_EQ(choice.hardware, c.encoder != "libx264" && c.encoder != "libx265");
        // Only listed hardware encoders of the codec are tried, and never the software one.
        QStringList tried;
        // The filter drops the "-encoders" run, which is logged too. A row without trials leaves
        // tried empty.
        for (const QString& run : linesOf(log).filter("-f null -")) {
            const QStringList words = run.split(' ');
            // The word after "-c:v" is the encoder. Without that flag the index becomes 0 and the
            // first word is taken, which then fails the comparison.
            tried << words.value(words.indexOf("-c:v") + 1);
        }
        // Sorting means this checks which encoders were tried, not in what order.
        tried.sort();
        EXPECT_EQ(tried, c.tried) << c.listed.constData();
    }
}

TEST_F(FakeEncoders, TheVaapiTrialUsesTheRenderNodeAndAnUpload) {
    ScopedEnv listed("LOOMCUT_FAKE_ENCODERS", "libx264 h264_vaapi");
    ScopedEnv passing("LOOMCUT_FAKE_PASSING", "h264_vaapi");
    EXPECT_EQ(await(catalog->choose(service.runner().catalogRunner(), fake, VideoCodec::h264)).encoderName,
              "h264_vaapi");
    // The listing run does not carry the encoder's name, so the one matching line is the trial.
    const QStringList runs = linesOf(log).filter("h264_vaapi");
    ASSERT_EQ(runs.size(), 1);
    EXPECT_TRUE(runs[0].contains("-vaapi_device /dev/dri/renderD128"));
    EXPECT_TRUE(runs[0].contains("-vf format=nv12,hwupload"));
}

TEST_F(FakeEncoders, IsWorkedOutOnceEvenWhenAskedTwiceAtTheSameTime) {
    ScopedEnv listed("LOOMCUT_FAKE_ENCODERS", "libx264 h264_nvenc libx265");
    ScopedEnv passing("LOOMCUT_FAKE_PASSING", "h264_nvenc libx265");
    // Both questions are put before either is awaited, so the second arrives while the first may
    // still be open. They must share one listing although they ask for different codecs.
    auto first = catalog->choose(service.runner().catalogRunner(), fake, VideoCodec::h264);
    auto second = service.encoderFor(VideoCodec::hevc);
    EXPECT_EQ(await(std::move(first)).encoderName, "h264_nvenc");
    EXPECT_EQ(await(std::move(second)).encoderName, "libx265");
    EXPECT_EQ(await(catalog->choose(service.runner().catalogRunner(), fake, VideoCodec::h264)).encoderName,
              "h264_nvenc");
    // A second service handed the same catalog gets its answer without running anything.
    FFmpegService another(*catalog);
    EXPECT_EQ(await(catalog->choose(another.runner().catalogRunner(), fake, VideoCodec::h264)).encoderName,
              "h264_nvenc");
    // Read after all four answers, so the counts below cover the concurrent, the repeated and the
    // second service's question together.
    const QStringList runs = linesOf(log);
    EXPECT_EQ(runs.filter("-encoders").size(), 1);
    // One trial: h264_nvenc passed; the software encoder is the answer for hevc without one.
    EXPECT_EQ(runs.filter("-f null -").size(), 1);
}

TEST_F(FakeEncoders, HardwareWhoseDeviceIsMissingGetsNoTrial) {
    ScopedEnv listed("LOOMCUT_FAKE_ENCODERS", "libx264 h264_nvenc h264_vaapi");
    ScopedEnv passing("LOOMCUT_FAKE_PASSING", "libx264 h264_nvenc h264_vaapi");
    QStringList asked;
    // Answers yes for the VAAPI node alone and records each path. The lambda holds a reference to
    // asked, so the catalog must not be asked again once asked is gone.
    catalog->setDeviceCheck([&](const QString& path) {
        asked << path;
        return path == QLatin1String(EncoderCatalog::vaapiDevice);
    });
    // h264_nvenc is listed and would pass its trial; the missing device alone rules it out.
    EXPECT_EQ(await(catalog->choose(service.runner().catalogRunner(), fake, VideoCodec::h264)).encoderName,
              "h264_vaapi");
    // Exact equality also shows that each device is looked up once, in the order of the
    // candidates.
    EXPECT_EQ(asked, (QStringList{"/dev/nvidiactl", EncoderCatalog::vaapiDevice}));
    EXPECT_TRUE(linesOf(log).filter("h264_nvenc").isEmpty()) << "no trial of an encoder without its device";

    // A new catalog, since the one above already holds h264_vaapi as its answer.
    EncoderCatalog none;
    none.setDeviceCheck([](const QString&) { return false; });
    FFmpegService bare(none);
    EXPECT_EQ(await(none.choose(bare.runner().catalogRunner(), fake, VideoCodec::h264)).encoderName,
              "libx264");
}

// A pinned encoder is the answer only when it is listed, its device is there and (hardware) its trial
// passes; otherwise the reason comes back and the catalog chooses as before.
TEST_F(FakeEncoders, APinnedEncoderIsTheAnswerOnlyWhereItWorks) {
    using Refusal = EncoderCatalog::Refusal;
    struct Case {
        QByteArray listed, passing;
        bool device;
        const char* pinned;
        // Empty means that the pin was accepted.
        std::optional<Refusal> refusal;
    };
    // The first row pins libx264 although it is not among the passing encoders: a software encoder
    // is accepted without a trial. Each of the last three rows breaks one condition and leaves the
    // others met, so the refusal names exactly that one.
    const Case cases[] = {
        {"libx264 h264_nvenc h264_vaapi", "h264_nvenc h264_vaapi", true, "libx264", std::nullopt},
        {"libx264 h264_nvenc h264_vaapi", "h264_nvenc h264_vaapi", true, "h264_vaapi", std::nullopt},
        {"libx264 h264_vaapi", "h264_vaapi", true, "h264_nvenc", Refusal::notListed},
        {"libx264 h264_nvenc", "h264_nvenc", false, "h264_nvenc", Refusal::noDevice},
        {"libx264 h264_nvenc", "", true, "h264_nvenc", Refusal::trialFailed},
    };
    for (const Case& c : cases) {
        EncoderCatalog fresh;
        fresh.setDeviceCheck([&c](const QString&) { return c.device; });
        FFmpegService asking(fresh);
        ScopedEnv listed("LOOMCUT_FAKE_ENCODERS", c.listed);
        ScopedEnv passing("LOOMCUT_FAKE_PASSING", c.passing);
        // Stays default-constructed if no candidate has the pinned name, so the table must use
        // h264 candidates.
        EncoderChoice wanted;
        for (const EncoderChoice& candidate : EncoderCatalog::candidates(VideoCodec::h264)) {
            if (candidate.encoderName == QLatin1String(c.pinned)) {
                wanted = candidate;
            }
        }
        // The pin comes before choose on the same catalog, which is how it gets to decide the
        // answer below.
        const auto refusal = await(fresh.pin(asking.runner().catalogRunner(), fake, wanted));
        EXPECT_EQ(refusal, c.refusal) << c.pinned << ' ' << c.listed.constData();
        const EncoderChoice chosen =
            await(fresh.choose(asking.runner().catalogRunner(), fake, VideoCodec::h264));
        // Refused, the catalog's own choice stands: the first hardware row that works, else software.
        const QString expected = !c.refusal                   ? QLatin1String(c.pinned)
                                 : c.listed.contains("vaapi") ? QStringLiteral("h264_vaapi")
                                                              : QStringLiteral("libx264");
        // With h264_nvenc refused as not listed, "libx264 h264_vaapi" still leaves h264_vaapi. The
        // noDevice and trialFailed rows list no VAAPI encoder, so they fall to libx264.
        EXPECT_EQ(chosen.encoderName, expected) << c.pinned << ' ' << c.listed.constData();
    }
}

// The answers kept in a cache file, for a fake ffmpeg copied where the test can change it.
class CachedEncoders : public FakeEncoders {
protected:
    void SetUp() override {
        FakeEncoders::SetUp();
        ASSERT_TRUE(QDir().mkpath(dir.filePath("bin")));
        // QFile::copy does not overwrite, so the target must not exist yet; it carries the
        // permissions over, which keeps the script executable.
        ASSERT_TRUE(QFile::copy(fake, ffmpeg));
    }

    // What a program started afresh chooses, on a machine with the hardware rows' device nodes or none.
    EncoderChoice chooseAfresh(VideoCodec codec, bool devices = true) {
        // Starts with nothing in memory, so whatever survives from one call to the next comes from
        // the cache file.
        EncoderCatalog fresh;
        fresh.setDeviceCheck([devices](const QString&) { return devices; });
        fresh.setCacheFile(cacheFile);
        FFmpegService asking(fresh);
        return await(fresh.choose(asking.runner().catalogRunner(), ffmpeg, codec));
    }

    // A missing or unreadable file, or one that is not a JSON object, gives an empty object, so a
    // comparison fails instead of crashing.
    QJsonObject cacheRoot() const {
        QFile file(cacheFile);
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                              : QJsonObject();
    }

    // Needs the cache directory to exist, so a choice must have been made first. A failed ASSERT
    // here leaves this helper but not the calling test.
    void writeCache(const QByteArray& content) const {
        QFile file(cacheFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    ScopedEnv listed{"LOOMCUT_FAKE_ENCODERS", "libx264 h264_nvenc libx265 hevc_nvenc"};
    // hevc_nvenc is listed but fails its trial, so hevc ends at libx265 after one trial, while
    // h264 gets h264_nvenc.
    ScopedEnv passing{"LOOMCUT_FAKE_PASSING", "h264_nvenc"};
    QString ffmpeg = dir.filePath("bin/ffmpeg");
    // SetUp creates just "bin"; the directories of this path are left for the catalog to make.
    QString cacheFile = dir.filePath("cache/loomcut/encoders.json");
};

TEST_F(CachedEncoders, ALaterProgramTakesTheKeptAnswersWithoutRunningFfmpeg) {
    EXPECT_EQ(chooseAfresh(VideoCodec::h264).encoderName, "h264_nvenc");
    EXPECT_EQ(linesOf(log).filter("-encoders").size(), 1);
    EXPECT_EQ(linesOf(log).filter("-f null -").size(), 1);

    // Were anything run now, the trial would fail: the kept answer is what comes back.
    ScopedEnv failing("LOOMCUT_FAKE_PASSING", "");
    QFile::remove(log);
    EXPECT_EQ(chooseAfresh(VideoCodec::h264).encoderName, "h264_nvenc");
    EXPECT_TRUE(linesOf(log).isEmpty());

    // A codec not chosen before takes the kept listing and needs only its own trial, once.
    EXPECT_EQ(chooseAfresh(VideoCodec::hevc).encoderName, "libx265");
    EXPECT_EQ(chooseAfresh(VideoCodec::hevc).encoderName, "libx265");
    const QStringList runs = linesOf(log);
    // Two hevc questions make one run in all: the listing came from the file, and the software
    // answer after a failed trial was kept as well.
    ASSERT_EQ(runs.size(), 1);
    EXPECT_TRUE(runs.at(0).contains("-c:v hevc_nvenc"));
}

TEST_F(CachedEncoders, AChangedFfmpegOrOtherDevicesAreAskedAgain) {
    // Whole seconds, so that a copy can be given exactly the same time.
    const QDateTime built = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    const QDateTime later = built.addSecs(120);
    struct Case {
        const char* change;
        std::function<void()> apply;
        bool devices;
        const char* encoder;
    };
    const Case cases[] = {
        {"a newer time",
         [&] {
             QFile file(ffmpeg);
             // ReadWrite opens the file for setFileTime without truncating it, so size and content
             // stay as they were.
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             ASSERT_TRUE(file.setFileTime(later, QFileDevice::FileModificationTime));
         },
         true, "libx264"},
        {"another size",
         [&] {
             QFile file(ffmpeg);
             ASSERT_TRUE(file.open(QIODevice::Append));
             // Ten more bytes that the shell reads as a comment, so the script behaves as before.
             file.write("# rebuilt\n");
         },
         true, "libx264"},
        {"another file of the same size and time",
         [&] {
             // Renamed, not removed: while the old file exists, the copy cannot be given its inode
             // number.
             ASSERT_TRUE(QFile::rename(ffmpeg, ffmpeg + ".old"));
             ASSERT_TRUE(QFile::copy(ffmpeg + ".old", ffmpeg));
             QFile file(ffmpeg);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             // Set after the copy, whose own time would be that of the copying and would make this
             // row a repeat of the first.
             ASSERT_TRUE(file.setFileTime(built, QFileDevice::FileModificationTime));
         },
         true, "libx264"},
        // No device node: no trial either, and the software encoder.
        {"the device nodes gone", [] {}, false, "libx264"},
    };
    for (const Case& c : cases) {
        // Each row starts without a cache and with an untouched copy. The leftover ".old" has to
        // go too, because QFile::rename refuses an existing target.
        QFile::remove(cacheFile);
        QFile::remove(ffmpeg);
        QFile::remove(ffmpeg + ".old");
        ASSERT_TRUE(QFile::copy(fake, ffmpeg));
        {
            // The inner block closes the file before the script is run, as Linux can refuse to
            // execute a file that is open for writing.
            QFile file(ffmpeg);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(built, QFileDevice::FileModificationTime));
        }
        ASSERT_EQ(chooseAfresh(VideoCodec::h264).encoderName, "h264_nvenc");
        c.apply();
        // From here no trial passes, so h264_nvenc could come back only from the cache. It ends
        // with the row, and the next row's first choice finds h264_nvenc passing again.
        ScopedEnv failing("LOOMCUT_FAKE_PASSING", "");
        QFile::remove(log);
        EXPECT_EQ(chooseAfresh(VideoCodec::h264, c.devices).encoderName, c.encoder) << c.change;
        EXPECT_EQ(linesOf(log).filter("-encoders").size(), 1) << c.change;
    }
}

TEST_F(CachedEncoders, ADamagedCacheFileIsIgnoredAndWrittenAnew) {
    ASSERT_EQ(chooseAfresh(VideoCodec::h264).encoderName, "h264_nvenc");
    const QByteArray good = [&] {
        QFile file(cacheFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    // An empty original would turn the rows built from it into further empty files.
    ASSERT_FALSE(good.isEmpty());
    // The entry as written, with one member spoilt.
    const auto spoilt = [&](const std::function<void(QJsonObject&)>& change) {
        QJsonObject root = QJsonDocument::fromJson(good).object();
        QJsonObject executables = root.value("executables").toObject();
        QJsonObject entry = executables.value(ffmpeg).toObject();
        change(entry);
        // QJsonObject hands out copies, so the changed entry must be put back into executables and
        // that into root, or the damage would be lost.
        executables.insert(ffmpeg, entry);
        root.insert("executables", executables);
        return QJsonDocument(root).toJson();
    };
    struct Case {
        const char* damage;
        QByteArray content;
    };
    // The version row relies on the file being compact JSON, with no space after the colon. If the
    // text were not found, the content would stay intact, h264_nvenc would come back and the row
    // would fail.
    const Case cases[] = {
        {"empty", ""},
        {"not JSON", "\x89PNG\r\n\x1a\n"},
        {"cut short", good.left(good.size() / 2)},
        {"another version", QByteArray(good).replace("\"version\":1", "\"version\":7")},
        {"executables not an object", R"({"version":1,"executables":[1,2]})"},
        {"a choice that is no candidate", spoilt([](QJsonObject& entry) {
             entry.insert("choices", QJsonObject{{"h264", "-vf evil"}});
         })},
        {"a listing of numbers", spoilt([](QJsonObject& entry) {
             // The entry still holds the valid choice h264_nvenc, so the expected libx264 shows
             // that a bad listing discards the whole entry, not just the listing.
             entry.insert("encoders", QJsonArray{1, 2});
         })},
    };
    // Set after the good file was written with h264_nvenc in it, so a wrongly accepted entry gives
    // a different name from a new trial.
    ScopedEnv failing("LOOMCUT_FAKE_PASSING", "");
    for (const Case& c : cases) {
        writeCache(c.content);
        QFile::remove(log);
        // Nothing kept is taken: the listing and the trial run again, and their answer is the one.
        EXPECT_EQ(chooseAfresh(VideoCodec::h264).encoderName, "libx264") << c.damage;
        EXPECT_EQ(linesOf(log).filter("-encoders").size(), 1) << c.damage;
        // The file now holds that answer for the next program.
        QFile::remove(log);
        EXPECT_EQ(chooseAfresh(VideoCodec::h264).encoderName, "libx264") << c.damage;
        EXPECT_TRUE(linesOf(log).isEmpty()) << c.damage;
        // Compares the whole object, so nothing of the damaged choices may remain beside the new
        // one.
        EXPECT_EQ(cacheRoot().value("executables").toObject().value(ffmpeg).toObject().value("choices"),
                  QJsonObject({{"h264", "libx264"}}))
            << c.damage;
    }

    // A cache that cannot be written at all still leaves the answer right.
    QFile::remove(cacheFile);
    // A directory at the file's own path makes opening it for writing fail, whatever the user's
    // permissions.
    ASSERT_TRUE(QDir().mkpath(cacheFile));
    QFile::remove(log);
    EXPECT_EQ(chooseAfresh(VideoCodec::h264).encoderName, "libx264");
    EXPECT_EQ(linesOf(log).filter("-encoders").size(), 1);
}

} // namespace
