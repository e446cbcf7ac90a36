/*
 * Runs whole conversions through the model's exporter and judges them by the files in the output
 * folder, the clip statuses and the messages shown. A test adds and probes its clips, changes
 * settings or files, starts a run and waits for its end; the results are then measured with
 * ffprobe. Tests that interfere with a run first wait until they see it reach the right point, so
 * they do not depend on the speed of the machine. Two dry runs record the commands instead, then
 * execute them to show that they make the same files.
 */
#include "App/LookController.h"
#include "AppModelTestSupport.h"
#include "Engine/ToolRunner.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <unistd.h>

using testsupport::ClipSpec;
using testsupport::runTool;
using testsupport::testdataPath;
using testsupport::waitUntil;

namespace {

// A file that cannot be opened gives the same empty result as an empty one, so callers compare
// with text that is not empty.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The zeros also stand for a failed probe, so a missing or broken file fails the comparisons with
// expected sizes and durations.
struct Probed {
    double duration = 0;
    int width = 0;
    int height = 0;
    bool hasAudio = false;
    int videoFrames = 0;
    double audioDuration = 0;
};

// Counting packets makes ffprobe read the whole file without decoding it, which is a cheap way to
// count frames where a packet holds one frame. If the tool fails, the untouched defaults come
// back.
Probed probeFile(const QString& path) {
    const QStringList args{"-v",
                           "error",
                           "-count_packets",
                           "-show_entries",
                           "format=duration:stream=codec_type,width,height,duration,nb_read_packets",
                           "-of",
                           "json",
                           path};
    const auto output = runTool(QStringLiteral("ffprobe"), args);
    Probed result;
    if (!output) {
        return result;
    }
    const QJsonObject root = QJsonDocument::fromJson(output->toUtf8()).object();
    // ffprobe writes durations and packet counts as JSON strings but width and height as numbers.
    // QJsonValue::toInt gives 0 for a string, so the strings must go through toString first.
    result.duration = root.value("format").toObject().value("duration").toString().toDouble();
    // Should a file hold several streams of one kind, the values of the last one remain.
    for (const QJsonValue& stream : root.value("streams").toArray()) {
        const QJsonObject s = stream.toObject();
        if (s.value("codec_type").toString() == "video") {
            result.width = s.value("width").toInt();
            result.height = s.value("height").toInt();
            result.videoFrames = s.value("nb_read_packets").toString().toInt();
        } else if (s.value("codec_type").toString() == "audio") {
            result.hasAudio = true;
            result.audioDuration = s.value("duration").toString().toDouble();
        }
    }
    return result;
}

// Longer and larger than the other clips, to leave time to stop a run or remove the clip while
// ffmpeg is at work.
ClipSpec slowSpec() {
    ClipSpec spec;
    spec.seconds = 8;
    spec.width = 640;
    spec.height = 360;
    return spec;
}

} // namespace

// The two lists stay empty until a test calls recordFractions. Tests do so after adding their
// clips, so that messages about adding and probing do not mix with those of the run.
class Conversion : public AppModelTest {
protected:
    // Conversion fractions as they were published, and the run's own checks of a clean folder.
    void recordFractions() {
        QObject::connect(&model->exporter(), &ExportController::conversionFractionChanged,
                         [this] { fractions << model->exporter().conversionFraction(); });
        // A cleared message is kept as an empty string, so it would show up in the exact
        // comparisons of the whole list.
        QObject::connect(model.get(), &AppModel::statusMessageChanged,
                         [this] { messages << model->statusMessage().value_or(QString()); });
    }
    // To be called once the run has ended, since working files and a running tool are normal
    // before that. A leading dot marks a working file in the output folder.
    void expectNoLeftovers() {
        for (const QString& entry : outputEntries()) {
            EXPECT_FALSE(entry.startsWith('.')) << "temporary file left: " << entry.toStdString();
            EXPECT_NE(entry, QStringLiteral("loomcut-concat.txt"));
        }
        // The folder for the parts of a join lies in the workspace, not in the output folder, so
        // it needs a look of its own. Hidden entries are included.
        EXPECT_TRUE(QDir(workspaceDir()).entryList({"concat-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
        // The run's own tools, which name the output folder: the preview's still of the selected clip may
        // still be in the making on a busy machine, and the fixture's end checks that every tool stops.
        EXPECT_EQ(testsupport::runningChildToolsNaming(QStringLiteral("ffmpeg"), outputDir()), 0)
            << testsupport::childProcesses();
    }
    // The fractions come from floating-point divisions, so they are not compared exactly. The
    // tolerance is still tight enough that a progress tick close to a third does not pass for the
    // end of a step.
    bool containsNear(double value) const {
        return std::any_of(fractions.cbegin(), fractions.cend(),
                           [&](double f) { return std::abs(f - value) < 1e-9; });
    }

    QList<double> fractions;
    QStringList messages;
};

// The clips are added as c, a, b, so that list order and name order differ: messages and selection
// must follow the first, while the folder listing is sorted by name.
TEST_F(Conversion, ThreeClipsBecomeThreeFilesInListOrder) {
    addAndProbe({clip("c.mp4"), clip("a.mov"), clip("b.mkv")});
    recordFractions();
    // The list begins with the selection before the run, which is already the first clip.
    // Selecting it again signals nothing, so three entries are expected and not four.
    QList<QUuid> selections{model->selectedClipID().value_or(QUuid())};
    QObject::connect(model.get(), &AppModel::selectedClipIDChanged,
                     [&] { selections << model->selectedClipID().value_or(QUuid()); });

    model->exporter().start();
    // Checked before the event loop turns again: start() itself must set the state, or a second
    // start could slip in.
    EXPECT_TRUE(model->exporter().isConverting());
    EXPECT_FALSE(model->exporter().canConvert());
    ASSERT_TRUE(waitForRunEnd());

    EXPECT_EQ(outputEntries(), (QStringList{"a_graded.mp4", "b_graded.mp4", "c_graded.mp4"}));
    EXPECT_EQ(statuses(), (QList<ClipStatus>{ClipStatus::done, ClipStatus::done, ClipStatus::done}));
    for (const ClipItem& clip : model->clips()) {
        EXPECT_EQ(clip.progress, 1);
        // The extension of the source is dropped and the result is an mp4 whatever came in: a.mov
        // becomes a_graded.mp4.
        const QString expected =
            QDir(outputDir()).filePath(QFileInfo(clip.name).completeBaseName() + "_graded.mp4");
        EXPECT_EQ(clip.outputURL, QUrl::fromLocalFile(expected));
        const Probed out = probeFile(expected);
        EXPECT_NEAR(out.duration, 1.0, 0.15);
        EXPECT_EQ(out.width, 320);
        EXPECT_TRUE(out.hasAudio);
    }
    // The selection follows the run, in list order.
    EXPECT_EQ(selections,
              (QList<QUuid>{model->clips().at(0).id, model->clips().at(1).id, model->clips().at(2).id}));
    ASSERT_FALSE(fractions.isEmpty());
    // Three clips share the bar equally, so the end of each must publish 1/3, 2/3 and 1.
    EXPECT_TRUE(containsNear(1.0 / 3) && containsNear(2.0 / 3) && containsNear(1.0));
    // Sorted means that the bar does not move back; equal neighbours are allowed.
    EXPECT_TRUE(std::is_sorted(fractions.cbegin(), fractions.cend()));
    EXPECT_EQ(messages, (QStringList{"Converting c.mp4…", "Converting a.mov…", "Converting b.mkv…",
                                     "Done: converted 3 clips."}));
    EXPECT_FALSE(model->exporter().isConverting());
    EXPECT_FALSE(model->errorMessage());
    expectNoLeftovers();
}

// The names build up over two runs of the same clip. The first finds a_graded.mp4 taken and writes
// a_graded-2.mp4; the second aims at a_graded-3.mp4, loses it to the late file and ends at
// a_graded-4.mp4.
TEST_F(Conversion, NamesNeverReplaceAFile) {
    QDir().mkpath(outputDir());
    const QString existing = QDir(outputDir()).filePath("a_graded.mp4");
    QFile sentinel(existing);
    ASSERT_TRUE(sentinel.open(QIODevice::WriteOnly));
    sentinel.write("keep me");
    sentinel.close();

    // One clip with joining on: nothing to join, a plain conversion.
    addAndProbe({clip("a.mov")});
    // The settings are read, changed in one field and put back whole, so the other fields keep
    // their values.
    model->exporter().setSettings([&] {
        EncodeSettings s = model->exporter().settings();
        s.concatenateClips = true;
        return s;
    }());
    ASSERT_TRUE(convert());
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Done: converted 1 clip."));
    EXPECT_EQ(model->clips().at(0).outputURL,
              QUrl::fromLocalFile(QDir(outputDir()).filePath("a_graded-2.mp4")));

    // A file that appears under the chosen name while ffmpeg runs keeps its place too.
    model->exporter().start();
    // The event loop does not turn between start() and waitForRunEnd(), so this file is in place
    // before the run can end.
    QFile late(QDir(outputDir()).filePath("a_graded-3.mp4"));
    ASSERT_TRUE(late.open(QIODevice::WriteOnly));
    late.write("arrived meanwhile");
    late.close();
    ASSERT_TRUE(waitForRunEnd());

    EXPECT_EQ(outputEntries(),
              (QStringList{"a_graded-2.mp4", "a_graded-3.mp4", "a_graded-4.mp4", "a_graded.mp4"}));
    EXPECT_EQ(contents(existing), "keep me");
    EXPECT_EQ(contents(QDir(outputDir()).filePath("a_graded-3.mp4")), "arrived meanwhile");
    EXPECT_EQ(model->clips().at(0).outputURL,
              QUrl::fromLocalFile(QDir(outputDir()).filePath("a_graded-4.mp4")));
    expectNoLeftovers();
}

// Both sources would become a_graded.mp4, and the later one in the list takes the number. In the
// listing the numbered name comes first because a hyphen sorts before a dot.
TEST_F(Conversion, ClipsWithTheSameNameGetNumberedNames) {
    addAndProbe({clip("one/a.mp4"), clip("two/a.mp4")});
    ASSERT_TRUE(convert());
    EXPECT_EQ(outputEntries(), (QStringList{"a_graded-2.mp4", "a_graded.mp4"}));
    EXPECT_EQ(model->clips().at(1).outputURL,
              QUrl::fromLocalFile(QDir(outputDir()).filePath("a_graded-2.mp4")));
}

// The clips differ in frame rate, size and sound, so they cannot be joined as they are: each must
// first be brought to the form of the first clip.
TEST_F(Conversion, JoinMakesOneVideoWithBothClipsDone) {
    ClipSpec ntsc;
    ntsc.fps = 30000.0 / 1001;
    ClipSpec silent;
    silent.audio = false;
    silent.width = 640;
    silent.height = 480;
    addAndProbe({clip("first.mp4", ntsc), clip("second.mp4", silent)});
    EncodeSettings settings = model->exporter().settings();
    settings.concatenateClips = true;
    model->exporter().setSettings(settings);
    recordFractions();

    ASSERT_TRUE(convert());
    const QStringList entries = outputEntries();
    ASSERT_EQ(entries.size(), 1) << entries.join(", ").toStdString();
    // The name carries the time in UTC, with hyphens in place of colons. The pattern is matched
    // because the moment of the run is not known beforehand.
    EXPECT_TRUE(QRegularExpression("^Loomcut_\\d{4}-\\d\\d-\\d\\dT\\d\\d-\\d\\d-\\d\\dZ\\.mp4$")
                    .match(entries.first())
                    .hasMatch())
        << entries.first().toStdString();
    const QString joined = QDir(outputDir()).filePath(entries.first());
    EXPECT_EQ(statuses(), (QList<ClipStatus>{ClipStatus::done, ClipStatus::done}));
    for (const ClipItem& clip : model->clips()) {
        EXPECT_EQ(clip.outputURL, QUrl::fromLocalFile(joined));
        EXPECT_EQ(clip.progress, 1);
    }
    const Probed out = probeFile(joined);
    EXPECT_NEAR(out.duration, 2.0, 0.25);
    EXPECT_EQ(out.width, 320); // the first clip's size
    EXPECT_EQ(out.height, 180);
    // Silence for the clip without audio: the sound lasts as long as the picture.
    EXPECT_TRUE(out.hasAudio);
    EXPECT_NEAR(out.audioDuration, 2.0, 0.25);
    // Every part at the first clip's rate: two seconds of 29.97 frames, not one of them and one of 25.
    EXPECT_NEAR(out.videoFrames, 60, 1);
    // The joining counts as a step of its own: two parts and one join make thirds, although there
    // are only two clips.
    EXPECT_TRUE(containsNear(1.0 / 3) && containsNear(2.0 / 3) && containsNear(1.0));
    EXPECT_EQ(messages, (QStringList{"Preparing first.mp4…", "Preparing second.mp4…", "Combining clips…",
                                     "Done: combined 2 clips into one video."}));
    expectNoLeftovers();
}

// The damage is done after probing, so the clip enters the run as a good one and fails while
// converting. The third clip stays ready and is in neither count of the final message.
TEST_F(Conversion, SecondOfThreeFailsAndTheRunEndsThere) {
    addAndProbe({clip("a.mp4"), clip("b.mp4"), clip("c.mp4")});
    file("b.mp4", QByteArray(2048, 'x')); // damaged after it was read
    ASSERT_TRUE(convert());
    EXPECT_EQ(statuses(), (QList<ClipStatus>{ClipStatus::done, ClipStatus::failed, ClipStatus::ready}));
    const ClipItem failed = model->clips().at(1);
    ASSERT_TRUE(failed.errorMessage);
    EXPECT_FALSE(failed.errorMessage->isEmpty());
    // ffmpeg's own words may name the working file it was writing, which means nothing to the user
    // and must not reach the message.
    EXPECT_FALSE(failed.errorMessage->contains(".partial")) << failed.errorMessage->toStdString();
    EXPECT_EQ(model->errorMessage(), failed.errorMessage);
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Finished: 1 succeeded, 1 failed."));
    EXPECT_EQ(outputEntries(), QStringList{"a_graded.mp4"});
    expectNoLeftovers();
}

// The bad clip is last, so two parts are already made when the run fails. Without a joined file
// they are worth nothing: their clips go back to ready with no progress and count as no success.
TEST_F(Conversion, FailedJoinPartLeavesTheOthersReadyAndNoFiles) {
    addAndProbe({clip("a.mp4"), clip("b.mp4"), clip("c.mp4")});
    file("c.mp4", QByteArray(2048, 'x')); // damaged after it was read
    EncodeSettings settings = model->exporter().settings();
    settings.concatenateClips = true;
    model->exporter().setSettings(settings);
    ASSERT_TRUE(convert());
    EXPECT_EQ(statuses(), (QList<ClipStatus>{ClipStatus::ready, ClipStatus::ready, ClipStatus::failed}));
    EXPECT_EQ(model->clips().at(0).progress, 0);
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Finished: 0 succeeded, 1 failed."));
    EXPECT_TRUE(outputEntries().isEmpty());
    expectNoLeftovers();
}

TEST_F(Conversion, StopDuringTheSecondClip) {
    addAndProbe({clip("a.mp4"), clip("slow.mp4", slowSpec()), clip("c.mp4")});
    // Taken before the start, so that the wait below recognises the end of this very run.
    const int before = runsFinished;
    model->exporter().start();
    // Both conditions are needed: the status shows that the run has reached the second clip, the
    // process that there is a tool to stop.
    ASSERT_TRUE(waitUntil(
        [&] {
            return model->clips().at(1).status == ClipStatus::converting &&
                   testsupport::runningChildTools("ffmpeg") > 0;
        },
        60000));
    model->exporter().cancel();
    // The state and the message change inside cancel(), while the run itself ends later, when its
    // tool has stopped. Hence the separate wait below.
    EXPECT_FALSE(model->exporter().isConverting());
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Conversion stopped."));
    ASSERT_TRUE(waitUntil([&] { return runsFinished > before; }, 30000));

    // A stopped clip goes back to ready rather than failed, so it can be converted again; the
    // first one keeps its result.
    EXPECT_EQ(statuses(), (QList<ClipStatus>{ClipStatus::done, ClipStatus::ready, ClipStatus::ready}));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Conversion stopped."));
    EXPECT_FALSE(model->errorMessage());
    EXPECT_EQ(outputEntries(), QStringList{"a_graded.mp4"});
    // No further process starts once stopped.
    EXPECT_FALSE(waitUntil([&] { return testsupport::runningChildTools("ffmpeg") > 0; }, 500));
    expectNoLeftovers();
}

// Unlike a stop between separate files, this leaves the first clip ready too, although its part
// was finished: the part is not a result the user can have.
TEST_F(Conversion, StopDuringAJoinPartMakesNoJoinedFile) {
    addAndProbe({clip("a.mp4"), clip("slow.mp4", slowSpec())});
    EncodeSettings settings = model->exporter().settings();
    settings.concatenateClips = true;
    model->exporter().setSettings(settings);
    const int before = runsFinished;
    model->exporter().start();
    ASSERT_TRUE(waitUntil(
        [&] {
            return model->clips().at(1).status == ClipStatus::converting &&
                   testsupport::runningChildTools("ffmpeg") > 0;
        },
        60000));
    model->exporter().cancel();
    ASSERT_TRUE(waitUntil([&] { return runsFinished > before; }, 30000));
    EXPECT_EQ(statuses(), (QList<ClipStatus>{ClipStatus::ready, ClipStatus::ready}));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Conversion stopped."));
    EXPECT_TRUE(outputEntries().isEmpty());
    expectNoLeftovers();
}

TEST_F(Conversion, UnwritableOrVanishedTargetsFailTheClipWithAReadableError) {
    // A plain file stands where the parent folder should be, so this output folder can be neither
    // found nor created.
    const QString blocked = sourcePath("blocker/out");
    const QString gone =
        "a.mp4 is no longer where it was added: it was moved, renamed or deleted. Add it again "
        "from where it is now.";
    struct Case {
        const char* what;
        std::function<void()> arrange;
        QString words;
    };
    // The order matters, since nothing is undone between cases. In the second one the output
    // folder is still the impossible one, yet the message must speak of the missing clip: the
    // source is checked before the target. Reversed, the missing clip would hide the folder error.
    const Case cases[] = {
        {"output folder beneath a file",
         [&] { model->exporter().setOutputFolder(QUrl::fromLocalFile(file("blocker", "x") + "/out")); },
         "a.mp4 could not be saved: the output folder " + blocked +
             " is missing. Choose an output folder that exists and convert it again."},
        {"clip gone before its turn", [&] { QFile::remove(model->clips().at(0).url.toLocalFile()); }, gone},
    };
    addAndProbe({clip("a.mp4")});
    for (const Case& c : cases) {
        c.arrange();
        // The second pass converts a clip that has already failed, so this also shows that a
        // failed clip is taken up again.
        ASSERT_TRUE(convert()) << c.what;
        ASSERT_EQ(statuses(), QList<ClipStatus>{ClipStatus::failed}) << c.what;
        EXPECT_EQ(model->errorMessage(), c.words) << c.what;
        EXPECT_EQ(model->clips().at(0).errorMessage, model->errorMessage());
        EXPECT_EQ(model->statusMessage(), QStringLiteral("Finished: 0 succeeded, 1 failed.")) << c.what;
        expectNoLeftovers();
    }
}

// The output folder deleted while a clip is written: ffmpeg may even end well, but nothing was saved, and
// the user reads where it should have gone.
TEST_F(Conversion, AnOutputFolderDeletedMidRunFailsTheClipInTheProgramsWords) {
    const testsupport::PacedFFmpeg paced; // the folder goes while the clip is still running on any machine
    addAndProbe({clip("slow.mp4")});
    model->exporter().start();
    // Progress above zero means that ffmpeg is already writing. On Unix a program can go on
    // writing to an open file whose name is gone, so its exit code alone does not prove that
    // anything was saved.
    ASSERT_TRUE(waitUntil([&] { return model->clips().at(0).progress > 0; }, 60000));
    ASSERT_TRUE(QDir(outputDir()).removeRecursively());
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(statuses(), QList<ClipStatus>{ClipStatus::failed});
    EXPECT_EQ(model->errorMessage(), "slow.mp4 could not be saved: the output folder " + outputDir() +
                                         " is missing. Choose an output folder that exists and convert it "
                                         "again.");
}

// The window and loomcut-cli converting the same clip into one folder at the same time (each conversion
// paced by the stand-in ffmpeg, so that they overlap on any machine): each writes its own working file and
// both come out whole, under two names.
TEST_F(Conversion, TheWindowAndTheCommandLineConvertingIntoOneFolderBothMakeWholeFiles) {
    const testsupport::PacedFFmpeg paced; // each conversion holds its working file for five seconds
    const QString source = clip("a.mp4");
    addAndProbe({source});

    QProcess cli;
    // Both output channels are read as one, so a failure of the tool prints everything it said.
    cli.setProcessChannelMode(QProcess::MergedChannels);
    cli.start(QString::fromUtf8(LOOMCUT_CLI_PATH), {"convert", "--jobs", "1", "--codec", "h264", "--quality",
                                                    "small", "--output", outputDir(), source});
    ASSERT_TRUE(waitUntil([&] { return !outputEntries().isEmpty(); }, 60000)); // its working file
    model->exporter().start();
    ASSERT_TRUE(waitForRunEnd());
    // QProcess learns of the end through the event loop, so its state is polled while events are
    // processed.
    ASSERT_TRUE(waitUntil([&] { return cli.state() == QProcess::NotRunning; }, 120000));

    EXPECT_EQ(cli.exitCode(), 0) << cli.readAll().toStdString();
    EXPECT_EQ(statuses(), QList<ClipStatus>{ClipStatus::done})
        << model->errorMessage().value_or("").toStdString();
    // Which of the two gets the plain name is left open, since that depends on who finishes first.
    ASSERT_EQ(outputEntries(), (QStringList{"a_graded-2.mp4", "a_graded.mp4"}));
    // Had both written into one working file, the names could still be right; the size and length
    // show that each file is whole.
    for (const QString& name : outputEntries()) {
        const Probed made = probeFile(QDir(outputDir()).filePath(name));
        EXPECT_EQ(made.width, 320) << name.toStdString();
        EXPECT_NEAR(made.duration, 1.0, 0.1) << name.toStdString();
    }
}

TEST_F(Conversion, ReadOnlyOutputFolderFailsTheClipAndKeepsItsFiles) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root writes into read-only folders";
    }
    QDir().mkpath(outputDir());
    // Made while the folder can still be written to; it is the file that has to survive.
    const QString earlier = QDir(outputDir()).filePath("a_graded.mp4");
    QFile(earlier).open(QIODevice::WriteOnly);
    // Reading and entering stay allowed, so the folder can be listed, but no file can be created
    // in it.
    QFile::setPermissions(outputDir(), QFile::ReadOwner | QFile::ExeOwner);
    addAndProbe({clip("a.mp4")});
    ASSERT_TRUE(convert());
    // Given back before the checks, so that the temporary folder can be emptied afterwards even if
    // one of them fails.
    QFile::setPermissions(outputDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(statuses(), QList<ClipStatus>{ClipStatus::failed});
    EXPECT_TRUE(model->errorMessage());
    EXPECT_EQ(outputEntries(), QStringList{"a_graded.mp4"});
}

// The LUT and the logo are added along with the clip, as in a mixed drop. The in and out points
// leave 0.8 - 0.2 = 0.6 seconds, which the length of the file must show.
TEST_F(Conversion, GradeLUTAndWatermarkReachTheExport) {
    addAndProbe({clip("a.mp4"), testdataPath("luts/colour_alexa_logc_video_1d16_3d4.cube"),
                 png("logo.png", 200, 100)});
    QList<ClipItem> clips = model->clips();
    clips[0].grade.exposure = 0.5;
    clips[0].grade.saturation = 1.4;
    clips[0].inPoint = 0.2;
    clips[0].outPoint = 0.8;
    model->setClips(clips);
    ASSERT_TRUE(convert());
    ASSERT_EQ(statuses(), QList<ClipStatus>{ClipStatus::done})
        << model->errorMessage().value_or("").toStdString();
    EXPECT_NEAR(probeFile(QDir(outputDir()).filePath("a_graded.mp4")).duration, 0.6, 0.1);
    // The run reads both from the workspace under fixed names, so their presence shows that they
    // were prepared for it.
    EXPECT_TRUE(QFileInfo::exists(QDir(workspaceDir()).filePath("active-lut.cube")));
    EXPECT_TRUE(QFileInfo::exists(QDir(workspaceDir()).filePath("active-watermark.png")));
    expectNoLeftovers();
}

TEST_F(Conversion, UnreadableWatermarkStopsTheRunBeforeAnyClip) {
    addAndProbe({clip("a.mp4"), clip("b.mp4"), png("logo.png", 64, 64)});
    // Makes sure the image was accepted as the watermark before it is spoilt; otherwise the run
    // would have nothing to fail on.
    ASSERT_TRUE(model->look().watermark().url);
    file("logo.png", "not an image any more");
    ASSERT_TRUE(convert());
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Could not prepare the watermark."));
    EXPECT_EQ(model->errorMessage(), QStringLiteral("Could not read the watermark image."));
    // The fault belongs to the run and not to a clip, so no clip is marked as failed.
    EXPECT_EQ(statuses(), (QList<ClipStatus>{ClipStatus::ready, ClipStatus::ready}));
    EXPECT_FALSE(model->exporter().isConverting());
    EXPECT_TRUE(outputEntries().isEmpty());
}

TEST_F(Conversion, DryRunRecordsTheCommandsThatMakeTheFiles) {
    addAndProbe({clip("one/a.mp4"), clip("two/a.mp4"), clip("b.mp4")});
    QList<QStringList> commands;
    // With a recorder set, the run goes through its usual steps and ends as done, but hands over
    // each command instead of starting it.
    model->exporter().setCommandRecorder(
        [&](const QString& program, const QStringList& arguments, const QString& folder) {
            EXPECT_TRUE(folder.isEmpty()) << "a conversion runs anywhere";
            commands << (QStringList{program} + arguments);
        });

    ASSERT_TRUE(convert());
    ASSERT_EQ(commands.size(), 3);
    // In list order. The second a.mp4 gets its number although no file exists yet, so a name given
    // earlier in the same run counts as taken.
    const QStringList finals{"a_graded.mp4", "a_graded-2.mp4", "b_graded.mp4"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(commands.at(i).first(), ToolRunner::binaryURL("ffmpeg"));
        // A recorded command names the final file, not a working file, because nobody would rename
        // it after a run by hand.
        EXPECT_EQ(commands.at(i).last(), QDir(outputDir()).filePath(finals.at(i)));
        EXPECT_TRUE(commands.at(i).contains("libx264"));
    }
    EXPECT_EQ(statuses(), (QList<ClipStatus>{ClipStatus::done, ClipStatus::done, ClipStatus::done}));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Done: converted 3 clips."));
    EXPECT_TRUE(outputEntries().isEmpty()); // nothing ran

    // The recorded commands, run as they stand, make the files.
    for (const QStringList& command : commands) {
        EXPECT_TRUE(runTool(command.first(), command.mid(1)).has_value()) << command.join(' ').toStdString();
    }
    EXPECT_EQ(outputEntries(), (QStringList{"a_graded-2.mp4", "a_graded.mp4", "b_graded.mp4"}));
}

// The list of parts is a working file beside the parts, never in the output folder, and names them so that
// no working-folder path is written into it: a line break or a "?" in the temporary folder joins all the
// same.
TEST_F(Conversion, DryRunOfAJoinWritesTheListBesideThePartsAndRecordsTheCopyJoin) {
    addAndProbe({clip("a.mp4"), clip("b.mp4")});
    EncodeSettings settings = model->exporter().settings();
    settings.concatenateClips = true;
    model->exporter().setSettings(settings);
    QList<QStringList> commands;
    QStringList folders;
    model->exporter().setCommandRecorder(
        [&](const QString& program, const QStringList& arguments, const QString& folder) {
            // The two lists grow together, so an index finds the command and the folder it must
            // run in.
            commands << (QStringList{program} + arguments);
            folders << folder;
        });

    ASSERT_TRUE(convert());
    ASSERT_EQ(commands.size(), 3);
    const QString partsFolder = QFileInfo(commands.at(0).last()).absolutePath();
    EXPECT_TRUE(partsFolder.startsWith(model->workspace())) << partsFolder.toStdString();
    // The parts can be made from anywhere, but the join has to run in the folder of the parts,
    // since its list is named relative to it.
    EXPECT_EQ(folders, (QStringList{"", "", partsFolder}));
    const QString joined = commands.at(2).last();
    EXPECT_TRUE(QFileInfo(joined).fileName().startsWith("Loomcut_"));
    EXPECT_EQ(QFileInfo(joined).absolutePath(), outputDir());
    // The parts already share one format, so their streams are copied and not encoded a second
    // time.
    EXPECT_TRUE(commands.at(2).contains("copy"));
    const QString listArgument = commands.at(2).at(commands.at(2).indexOf("-i") + 1);
    const QString list = QDir(partsFolder).filePath(listArgument);
    ASSERT_TRUE(QFileInfo::exists(list)) << listArgument.toStdString();
    // The parts are numbered from zero in list order, and the order of these lines is the order in
    // the video.
    EXPECT_EQ(QString::fromUtf8(contents(list)), "file './000.mp4'\nfile './001.mp4'\n");
    EXPECT_TRUE(outputEntries().isEmpty()) << outputEntries().join(' ').toStdString();
    for (const ClipItem& clip : model->clips()) {
        EXPECT_EQ(clip.status, ClipStatus::done);
        EXPECT_EQ(clip.outputURL, QUrl::fromLocalFile(joined));
    }
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Done: combined 2 clips into one video."));

    // Run in the recorded order, since the join reads the parts that the first two commands make.
    // Their folder must therefore outlast the dry run.
    for (int i = 0; i < commands.size(); ++i) {
        EXPECT_TRUE(runTool(commands.at(i).first(), commands.at(i).mid(1), 120000, folders.at(i)).has_value())
            << commands.at(i).join(' ').toStdString();
    }
    EXPECT_NEAR(probeFile(joined).duration, 2.0, 0.25);
}

TEST_F(Conversion, ANewRunAfterAStopOwnsTheList) {
    addAndProbe({clip("slow.mp4", slowSpec()), clip("b.mp4")});
    model->exporter().start();
    ASSERT_TRUE(waitUntil([&] { return testsupport::runningChildTools("ffmpeg") > 0; }, 60000));
    // Nothing waits for the stopped run here. Its late ending falls into the new run, where it
    // could set clips back or overwrite the message.
    model->exporter().cancel();
    // Started again before the stopped tool has ended: the stopped run must not touch the new one's state.
    ASSERT_TRUE(convert(180000));
    EXPECT_EQ(statuses(), (QList<ClipStatus>{ClipStatus::done, ClipStatus::done}));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Done: converted 2 clips."));
    EXPECT_EQ(outputEntries(), (QStringList{"b_graded.mp4", "slow_graded.mp4"}));
    // The tool of the stopped run may outlive the new run for a moment, so it gets time to go
    // before the check for leftovers.
    EXPECT_TRUE(waitUntil([&] { return testsupport::runningChildTools("ffmpeg") == 0; }, 10000));
    expectNoLeftovers();
}

// A removed clip counts as neither success nor failure: its tool is stopped, its working file
// goes, and the final message speaks of the two that are left.
TEST_F(Conversion, ClipRemovedWhileItConvertsIsDroppedAndTheRunGoesOn) {
    addAndProbe({clip("a.mp4"), clip("slow.mp4", slowSpec()), clip("c.mp4")});
    // Kept as an id because positions shift on removal: afterwards index 1 is c.mp4.
    const QUuid slow = model->clips().at(1).id;
    model->exporter().start();
    ASSERT_TRUE(waitUntil(
        [&] { return model->selectedClipID() == slow && testsupport::runningChildTools("ffmpeg") > 0; },
        60000));
    model->removeClip(slow);
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(statuses(), (QList<ClipStatus>{ClipStatus::done, ClipStatus::done}));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Done: converted 2 clips."));
    EXPECT_EQ(outputEntries(), (QStringList{"a_graded.mp4", "c_graded.mp4"}));
    expectNoLeftovers();
}
