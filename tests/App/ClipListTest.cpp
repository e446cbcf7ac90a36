/*
 * Exercises the model's clip list and what surrounds it: adding and probing files, selection,
 * change signals, the private working folder, the staged LUT and the file choosers. Dropped files
 * are routed to the clip list, the LUT or the watermark, and probe results reach the clips later,
 * so tests wait for the pass before reading durations. A chosen LUT is read and written as a fresh
 * table into the model's working folder, and ffmpeg is run on that copy to prove it usable. Some
 * tests point TMPDIR into their own folder before creating models, and put it back at the end.
 */
#include "App/LookController.h"
#include "AppModelTestSupport.h"

#include "Engine/FilterGraph.h"
#include "Grading/CubeLUT.h"

#include <QFile>
#include <QSignalSpy>

#include <unistd.h>

using testsupport::runTool;
using testsupport::testdataPath;
using testsupport::waitUntil;

namespace {

QStringList clipNames(const AppModel& model) {
    QStringList names;
    for (const ClipItem& clip : model.clips()) {
        names << clip.name;
    }
    return names;
}

// A file that cannot be opened gives an empty array, just as an empty file does; a test that needs
// real bytes has to check for that.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ffmpeg reads the LUT file and applies it to one frame.
bool ffmpegAcceptsLUT(const QString& path) {
    // The path goes inside a filter description, where characters such as a colon separate
    // options, so it has to be escaped. The frame is generated and its output discarded, so the
    // LUT is the only file involved.
    const QStringList args{"-nostdin",  "-hide_banner",
                           "-loglevel", "error",
                           "-f",        "lavfi",
                           "-i",        "testsrc2=size=64x36:rate=1:duration=1",
                           "-vf",       QStringLiteral("lut3d=file=") + filters::escapeFilterPath(path),
                           "-frames:v", "1",
                           "-f",        "null",
                           "-"};
    return runTool(QStringLiteral("ffmpeg"), args).has_value();
}

// The staged LUT of the next run, which must not be refused.
std::optional<QString> prepared(AppModel& model) {
    // An empty result can mean no LUT or a failed staging; the expectation below fails the test in
    // the second case, so callers may take empty as "no LUT".
    const Result<std::optional<QString>> staged = testsupport::await(model.look().preparedLUTPath());
    EXPECT_TRUE(staged.ok()) << (staged.ok() ? "" : staged.error().message().toStdString());
    return staged.ok() ? staged.value() : std::nullopt;
}

} // namespace

using Clips = AppModelTest;

TEST_F(Clips, MixedDropRoutesEachFileAndProbesTheClips) {
    // The upper-case extensions here and on c.MKV check that routing ignores case.
    QFile::copy(testdataPath("luts/colour_foundry_colour_correct_4.cube"), sourcePath("look.CUBE"));
    const QStringList drop{sourcePath("look.CUBE"), png("logo.png", 64, 64),    clip("b.mov"),
                           clip("a.mp4"),           file("notes.txt", "hello"), clip("c.MKV")};
    QSignalSpy clipsChanged(model.get(), &AppModel::clipsChanged);
    addAndProbe(drop);

    ASSERT_TRUE(model->look().lutURL());
    EXPECT_EQ(model->look().lutURL()->toLocalFile(), sourcePath("look.CUBE"));
    ASSERT_TRUE(model->look().watermark().url);
    EXPECT_EQ(model->look().watermark().url->toLocalFile(), sourcePath("logo.png"));
    // The clips stay in drop order and are not sorted: b comes before a.
    EXPECT_EQ(clipNames(*model), (QStringList{"b.mov", "a.mp4", "c.MKV"}));
    EXPECT_EQ(model->selectedClipID(), model->clips().first().id);
    EXPECT_GE(clipsChanged.count(), 3 + 3); // each append and each probe result
    for (const ClipItem& clip : model->clips()) {
        ASSERT_TRUE(clip.duration) << clip.name.toStdString();
        EXPECT_NEAR(*clip.duration, 1.0, 0.1);
        EXPECT_EQ(clip.width, 320);
        EXPECT_EQ(clip.height, 180);
        EXPECT_EQ(clip.codecName, QStringLiteral("h264"));
        EXPECT_NEAR(clip.fps.value_or(0), 25.0, 0.01);
        EXPECT_TRUE(clip.hasAudio);
        EXPECT_EQ(clip.status, ClipStatus::ready);
        EXPECT_FALSE(clip.errorMessage);
    }
}

TEST_F(Clips, DuplicatesByStandardisedPathAreAddedOnceAndSelectionStays) {
    const QString a = clip("a.mp4");
    // The folder has to exist for the path through sub/.. further down to lead to a real file.
    QDir().mkpath(sourcePath("sub"));
    // The same path twice within one call must add one clip.
    model->addURLs(urlsOf({a, a}));
    ASSERT_EQ(model->clips().size(), 1);
    const QUuid first = model->clips().first().id;

    // After the sub/.. and ./ steps are resolved this is a.mp4 again, so only b.mp4 is new.
    model->addURLs(urlsOf({QDir(root.path()).filePath("src/sub/../././a.mp4"), clip("b.mp4")}));
    EXPECT_EQ(clipNames(*model), (QStringList{"a.mp4", "b.mp4"}));
    EXPECT_EQ(model->selectedClipID(), first);

    model->selectClip(model->clips().at(1).id);
    model->addURLs(urlsOf({clip("c.mp4")}));
    EXPECT_EQ(model->selectedClipID(), model->clips().at(1).id); // adding never moves the selection
    // Lets the background probes finish before the test and its files go away.
    EXPECT_TRUE(waitUntil([&] { return !model->isProbing(); }, 30000));
}

TEST_F(Clips, UnreadableClipKeepsItsErrorAndIsProbedAgainLater) {
    const QString broken = file("broken.mp4", QByteArray(4096, 'x'));
    addAndProbe({broken, clip("good.mp4")});
    const ClipItem failed = model->clips().at(0);
    EXPECT_FALSE(failed.duration);
    EXPECT_EQ(failed.status, ClipStatus::failed); // marked in the list before any run
    ASSERT_TRUE(failed.errorMessage);
    EXPECT_FALSE(failed.errorMessage->isEmpty());
    EXPECT_FALSE(model->errorMessage()); // a probe failure is the clip's own
    EXPECT_TRUE(model->clips().at(1).duration);

    // Now readable: the next pass (even one that adds nothing) reads it and clears the stale error.
    QFile::remove(broken);
    // Replaces the broken file under the same path, so the clip already in the list becomes
    // readable without being added again.
    QFile::copy(clip("fixed.mp4"), broken);
    addAndProbe({});
    EXPECT_TRUE(model->clips().at(0).duration);
    EXPECT_FALSE(model->clips().at(0).errorMessage);
    EXPECT_EQ(model->clips().at(0).status, ClipStatus::ready);
}

// The list is edited while its clips are being probed. Results matched by position would land on
// the wrong clips; matched by id they still arrive correctly.
TEST_F(Clips, ProbeResultsGoToTheClipWithTheProbedIdAndClampTrimPoints) {
    const QStringList paths{clip("a.mp4"), clip("b.mp4"), clip("c.mp4")};
    bool finished = false;
    QObject::connect(model.get(), &AppModel::probePassFinished, [&] { finished = true; });
    model->addURLs(urlsOf(paths));
    // The edits below mean something only while the pass is under way, so the test stops here if
    // it has already ended.
    ASSERT_TRUE(model->isProbing());

    // While the first probe runs: the first clip goes, the others swap places and get trim points
    // beyond their 1 s length.
    QList<ClipItem> edited = model->clips();
    edited.removeFirst();
    // With a removed the list is b, c, and the swap makes it c, b. From here edited[0] is c and
    // edited[1] is b.
    std::swap(edited[0], edited[1]);
    edited[0].outPoint = 12;
    edited[0].inPoint = 9.95;
    edited[1].outPoint = 0.5;
    model->setClips(edited);

    ASSERT_TRUE(waitUntil([&] { return finished; }, 30000));
    ASSERT_EQ(clipNames(*model), (QStringList{"c.mp4", "b.mp4"}));
    const ClipItem c = model->clips().at(0);
    ASSERT_TRUE(c.duration);
    // The probe supplies the length that the trim points are held to. For a duration of 1.0 s the
    // out point goes from 12 to 1.0, and the in point from 9.95 to 0.88, which keeps 0.12 s
    // between them.
    EXPECT_DOUBLE_EQ(*c.outPoint, *c.duration);
    EXPECT_NEAR(c.inPoint, *c.duration - 0.12, 1e-9);
    const ClipItem b = model->clips().at(1);
    EXPECT_TRUE(b.duration);
    EXPECT_EQ(b.outPoint, 0.5); // inside the clip: kept
    EXPECT_EQ(b.inPoint, 0);
}

// Removing the selection moves it to the clip that takes its place, or to the new last clip if
// there is none. Removing the selected clip by id selects the first one instead.
TEST_F(Clips, SelectionAfterRemoval) {
    struct Case {
        const char* what;
        int clipCount;
        int selected;
        bool bySelection; // removeSelected, else removeClip of clip `removed`
        int removed;
        int expectedSelection; // index after removal, -1 for none
    };
    // In the first case clips 0, 1, 2 lose 2, and index 1, now the last, is selected. In the
    // second they lose 1, and index 1 is then the former clip 2.
    const Case cases[] = {
        {"selected last of three", 3, 2, true, 2, 1},
        {"selected middle of three", 3, 1, true, 1, 1},
        {"only clip", 1, 0, true, 0, -1},
        {"removeClip of another keeps selection", 3, 2, false, 0, 1},
        {"removeClip of the selected selects the first", 3, 1, false, 1, 0},
    };
    for (const Case& c : cases) {
        QList<ClipItem> clips;
        for (int i = 0; i < c.clipCount; ++i) {
            ClipItem item(QUrl::fromLocalFile(sourcePath(QStringLiteral("c%1.mp4").arg(i))));
            item.duration = 1;
            clips << item;
        }
        model->setClips(clips);
        model->selectClip(clips.at(c.selected).id);
        // The id of the clip after the removed one, or a null id when the removed clip was the
        // last.
        const QUuid followerId = c.clipCount > c.removed + 1 ? clips.at(c.removed + 1).id : QUuid();
        if (c.bySelection) {
            model->removeSelected();
        } else {
            model->removeClip(clips.at(c.removed).id);
        }
        ASSERT_EQ(model->clips().size(), c.clipCount - 1) << c.what;
        if (c.expectedSelection < 0) {
            EXPECT_FALSE(model->selectedClipID()) << c.what;
            EXPECT_FALSE(model->selectedIndex()) << c.what;
        } else {
            EXPECT_EQ(model->selectedIndex(), c.expectedSelection) << c.what;
            EXPECT_EQ(model->selectedClip()->id, model->clips().at(c.expectedSelection).id) << c.what;
        }
        // Holds for the middle case alone, the one where a following clip moves up. The id proves
        // that this clip is selected, which the index by itself would not.
        if (c.bySelection && c.selected == 1) {
            EXPECT_EQ(model->selectedClipID(), followerId) << c.what;
        }
    }
}

TEST_F(Clips, CanConvertNeedsClipsAndAnOutputFolder) {
    EXPECT_FALSE(model->exporter().canConvert());
    // The clip is set directly and has not been probed; being in the list is enough for the
    // command to be offered.
    model->setClips({ClipItem(QUrl::fromLocalFile(sourcePath("a.mp4")))});
    EXPECT_TRUE(model->exporter().canConvert());
    model->exporter().setOutputFolder(std::nullopt);
    EXPECT_FALSE(model->exporter().canConvert());
    model->exporter().start(); // refused, not started
    EXPECT_FALSE(model->exporter().isConverting());
}

// A published field assigned its own value again does not notify; the views redraw only for changes.
TEST_F(Clips, PublishedFieldsNotifyOnlyOfChanges) {
    const QList<ClipItem> clips{ClipItem(QUrl::fromLocalFile(sourcePath("a.mp4")))};
    // Set before the spies exist, so that this first, real change is not counted.
    model->setClips(clips);
    QSignalSpy clipsSpy(model.get(), &AppModel::clipsChanged);
    QSignalSpy folderSpy(&model->exporter(), &ExportController::outputFolderChanged);
    QSignalSpy settingsSpy(&model->exporter(), &ExportController::settingsChanged);
    model->setClips(clips);
    model->exporter().setOutputFolder(model->exporter().outputFolder());
    model->exporter().setSettings(model->exporter().settings());
    // Counts cannot be negative, so a sum of zero means that none of the three signals was sent.
    EXPECT_EQ(clipsSpy.count() + folderSpy.count() + settingsSpy.count(), 0);

    EncodeSettings other = model->exporter().settings();
    other.removeAudio = !other.removeAudio;
    model->exporter().setSettings(other);
    model->exporter().setOutputFolder(std::nullopt);
    EXPECT_EQ(settingsSpy.count(), 1);
    EXPECT_EQ(folderSpy.count(), 1);
}

TEST_F(Clips, CreationUsesVideosFolderAndAPrivateWorkingFolder) {
    // A model made here, so the values checked are those that construction alone gives.
    AppModel fresh;
    ASSERT_TRUE(fresh.exporter().outputFolder());
    EXPECT_EQ(fresh.exporter().outputFolder()->toLocalFile(),
              QDir(QStandardPaths::writableLocation(QStandardPaths::MoviesLocation)).filePath("Loomcut"));
    const QFileInfo workspace(fresh.workspace());
    EXPECT_TRUE(workspace.isDir());
    // Keeps only the read and write bits of group and others; none of them may be set.
    EXPECT_EQ(workspace.permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    EXPECT_FALSE(fresh.selectedClipID());
    EXPECT_FALSE(fresh.exporter().isConverting());
    EXPECT_EQ(fresh.exporter().settings(), EncodeSettings());
    EXPECT_EQ(fresh.look().watermark(), WatermarkSettings());
}

TEST_F(Clips, WorkingFolderIsNeverOneOthersCanReachOrALink) {
    const QByteArray savedTmp = qgetenv("TMPDIR");
    const QString tmp = QDir(root.path()).filePath("tmp");
    QDir().mkpath(tmp);
    // Qt takes its temporary folder from TMPDIR on Unix, so models made from here on work below
    // the test's own folder.
    qputenv("TMPDIR", QFile::encodeName(tmp));
    const QString expected = QDir(tmp).filePath(QStringLiteral("Loomcut-%1").arg(getuid()));
    const QString elsewhere = QDir(root.path()).filePath("elsewhere");
    QDir().mkpath(elsewhere);
    // The link's target is itself private, so in the last case only the link can be the reason for
    // refusing it.
    QFile::setPermissions(elsewhere, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    struct Case {
        const char* what;
        std::function<void()> arrange;
        bool used;
    };
    // The order matters, since each case starts from what the one before left: the first model
    // creates the folder, the second finds it, the third case opens it to others, and the fourth
    // replaces it with a link. Qt's permission flags are hexadecimal digits for owner, user, group
    // and other, so 0x7755 is rwxr-xr-x.
    const Case cases[] = {
        {"absent: created private", [] {}, true},
        {"private already: reused", [] {}, true},
        {"readable by others", [&] { QFile::setPermissions(expected, QFile::Permissions(0x7755)); }, false},
        {"a link to a private folder",
         [&] {
             // The real folder has to go first, because a link cannot be created under a name that
             // exists.
             QDir(expected).removeRecursively();
             QFile::link(elsewhere, expected);
         },
         false},
    };
    for (const Case& c : cases) {
        c.arrange();
        AppModel fresh;
        const QFileInfo info(fresh.workspace());
        // The working folder lies inside the expected one, so its parent is compared. When the
        // expected folder is refused the model works elsewhere, and the checks below still ask for
        // a real, private directory.
        EXPECT_EQ(QFileInfo(fresh.workspace()).path() == expected, c.used) << c.what;
        EXPECT_TRUE(info.isDir() && !info.isSymLink()) << c.what;
        EXPECT_EQ(info.permissions() &
                      (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
                  QFile::Permissions())
            << c.what;
    }
    qputenv("TMPDIR", savedTmp);
}

TEST_F(Clips, TwoModelsAtOnceNeverShareTheirWorkingFiles) {
    // Two windows (or two programs) converting at the same time, each with its own look: one staging its
    // LUT must not change the table the other's run reads.
    const QByteArray savedTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(QDir(root.path()).filePath("tmp")));
    QDir(root.path()).mkpath("tmp");
    // Held by pointer so that it can be destroyed halfway through the test, while the second model
    // lives on.
    auto first = std::make_unique<AppModel>();
    AppModel second;
    first->look().setLUT(QUrl::fromLocalFile(testdataPath("luts/colour_foundry_colour_correct_4.cube")));
    const auto firstStaged = prepared(*first);
    ASSERT_TRUE(firstStaged);
    // Taken before the second model stages its own LUT, to show afterwards that the first table
    // did not change.
    const QByteArray firstTable = contents(*firstStaged);
    second.look().setLUT(QUrl::fromLocalFile(testdataPath("luts/ocio_iridas_3d_domain.cube")));
    const auto secondStaged = prepared(second);
    ASSERT_TRUE(secondStaged);
    EXPECT_NE(first->workspace(), second.workspace());
    EXPECT_NE(*firstStaged, *secondStaged);
    EXPECT_EQ(contents(*firstStaged), firstTable);
    // A window that closes takes its own working files with it, and only those.
    const QString firstWorkspace = first->workspace();
    // Runs the model's destructor, which removes its working folder.
    first.reset();
    EXPECT_FALSE(QFileInfo::exists(firstWorkspace));
    EXPECT_TRUE(QFileInfo::exists(*secondStaged));
    qputenv("TMPDIR", savedTmp);
}

TEST_F(Clips, PreparedLUTIsWrittenOnceAndReusedUntilTheLUTChanges) {
    const QString source = sourcePath("look.cube");
    QFile::copy(testdataPath("luts/colour_foundry_colour_correct_4.cube"), source);
    // With no LUT chosen there is nothing to stage, and the result is empty without being an
    // error.
    EXPECT_FALSE(prepared(*model));

    model->look().setLUT(QUrl::fromLocalFile(source));
    const auto staged = prepared(*model);
    ASSERT_TRUE(staged);
    EXPECT_EQ(*staged, QDir(workspaceDir()).filePath("active-lut.cube"));
    const QByteArray written = contents(*staged);
    EXPECT_FALSE(written.isEmpty());

    // A second run reuses the staged file while it exists, even if the source changed meanwhile.
    QFile::remove(source);
    // The source path now holds a different table, so staging it again would show in the contents.
    QFile::copy(testdataPath("luts/ocio_iridas_3d_domain.cube"), source);
    EXPECT_EQ(prepared(*model), staged);
    EXPECT_EQ(contents(*staged), written);

    // Choosing the file again stages it anew.
    model->look().setLUT(QUrl::fromLocalFile(source));
    // The staged path is the same as before, so only the contents reveal that the file was written
    // anew.
    EXPECT_EQ(prepared(*model), staged);
    EXPECT_NE(contents(*staged), written);

    model->look().clearLUT();
    EXPECT_FALSE(model->look().lutURL());
    EXPECT_FALSE(prepared(*model));
}

TEST_F(Clips, PreparedLUTIsTheTableThePreviewReadsInAFormFFmpegAccepts) {
    // Files ffmpeg's reader rejects or misreads but ours reads: the staged copy is clean, and ffmpeg takes
    // it.
    QByteArray lowerCase = "\xEF\xBB\xBF# byte order mark, indented lower-case size\n  lut_3d_size 2\n";
    // Eight rows for a size of 2, since 2 × 2 × 2 = 8, with red changing fastest. Each row equals
    // its own grid position, so the table leaves colours as they are.
    lowerCase += "0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n";
    const QStringList sources{file("bom.cube", lowerCase),
                              testdataPath("luts/clfutil_sony_tone_1d4096_tabs.cube"),
                              testdataPath("luts/colour_alexa_logc_video_1d16_3d4.cube")};
    // Shows that the first two sources need the staging: ffmpeg refuses them as they stand.
    EXPECT_FALSE(ffmpegAcceptsLUT(sources.at(0)));
    EXPECT_FALSE(ffmpegAcceptsLUT(sources.at(1)));
    for (const QString& source : sources) {
        model->look().setLUT(QUrl::fromLocalFile(source));
        const auto staged = prepared(*model);
        ASSERT_TRUE(staged) << source.toStdString();
        EXPECT_TRUE(staged->endsWith("/active-lut.cube"));
        EXPECT_TRUE(ffmpegAcceptsLUT(*staged)) << source.toStdString();
        // The source is read directly for comparison. If it could not be read, std::get would
        // throw and fail the test.
        const auto expected = std::get<CubeLUT>(CubeLUT::load(source));
        const auto reread = CubeLUT::load(*staged);
        ASSERT_TRUE(std::holds_alternative<CubeLUT>(reread)) << source.toStdString();
        const CubeLUT& table = std::get<CubeLUT>(reread);
        EXPECT_EQ(table.sourceSize, expected.sourceSize);
        // Compared for exact equality, so the numbers written as text must read back as the very
        // same floats.
        EXPECT_EQ(table.sourceData, expected.sourceData) << source.toStdString(); // full float precision
    }
}

TEST_F(Clips, ChoosersAskWithTheirTextsAndTakeTheAnswer) {
    const QString a = clip("a.mp4");
    const QString b = clip("b.mp4");
    QFile::copy(testdataPath("luts/colour_foundry_colour_correct_4.cube"), sourcePath("look.cube"));
    const QString folder = QDir(root.path()).filePath("chosen");
    // One answer for each dialog, in the order of the calls below; the empty list stands for a
    // cancelled one.
    chooser.answers = {urlsOf({a, b}), {}, urlsOf({sourcePath("look.cube")}), urlsOf({folder})};

    model->chooseVideos();
    model->chooseVideos(); // cancelled
    model->chooseLUT();
    model->exporter().chooseOutputFolder();

    // The cancelled dialog counts as a request too, so the LUT dialog is at index 2 and the folder
    // dialog at index 3.
    ASSERT_EQ(chooser.requests.size(), 4);
    const FileChooserRequest& videos = chooser.requests.at(0);
    EXPECT_EQ(videos.message, "Select video clips");
    EXPECT_TRUE(videos.allowsMultiple);
    ASSERT_EQ(videos.nameFilters.size(), 2);
    // Both spellings are checked because a file dialog may match its patterns case-sensitively.
    EXPECT_TRUE(videos.nameFilters.at(0).contains("*.mp4"));
    EXPECT_TRUE(videos.nameFilters.at(0).contains("*.MOV"));
    EXPECT_EQ(videos.nameFilters.at(1), "All files (*)");
    // The LUT dialog lists every format it takes, so its title names none.
    EXPECT_EQ(chooser.requests.at(2).message, "Select a LUT");
    EXPECT_TRUE(chooser.requests.at(2).nameFilters.at(0).contains("*.3dl"));
    const FileChooserRequest& output = chooser.requests.at(3);
    EXPECT_EQ(output.kind, FileChooserRequest::Kind::folder);
    EXPECT_EQ(output.prompt, "Choose");
    EXPECT_EQ(output.message, "Folder for converted clips");
    EXPECT_TRUE(output.canCreateDirectories);

    // Two clips from the first dialog, and nothing added or removed by the cancelled second one.
    EXPECT_EQ(clipNames(*model), (QStringList{"a.mp4", "b.mp4"}));
    // The LUT is read in the background, so its URL is compared only once the reading has ended.
    EXPECT_TRUE(waitUntil([&] { return !model->look().isReadingLUT(); }, 30000));
    EXPECT_EQ(model->look().lutURL(), QUrl::fromLocalFile(sourcePath("look.cube")));
    EXPECT_EQ(model->exporter().outputFolder(), QUrl::fromLocalFile(folder));
    EXPECT_TRUE(waitUntil([&] { return !model->isProbing(); }, 30000));
}
