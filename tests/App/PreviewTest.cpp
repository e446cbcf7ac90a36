#include "App/LookController.h"
#include "PreviewTestSupport.h"

#include "App/PreviewController.h"
#include "App/TrimSession.h"
#include "Engine/FFmpegService.h"
#include "Grading/PixelImage.h"
#include "Grading/PreviewGrader.h"

#include <QFile>
#include <QSignalSpy>

using testsupport::await;
using testsupport::waitUntil;

namespace {

// The still ffmpeg makes of a clip at a time, the way the preview asks for it.
QImage referenceStill(FFmpegService& ffmpeg, const QString& clip, double at, const QString& output) {
    const Result<void> made = await(ffmpeg.extractFrame(clip, at, output, 1280));
    EXPECT_TRUE(made.ok());
    return rgb(PixelImage::load(output).value_or(QImage()));
}

} // namespace

// --- Grade editing --------------------------------------------------------------------------------------

using GradeEditing = PreviewModelTest;

TEST_F(GradeEditing, LiveValuesReachThePlayerAtOnceAndTheClipOnlyOnCommit) {
    addAndProbe({clipOf("a.mp4", 1), clipOf("b.mp4", 1)});
    ASSERT_TRUE(waitUntilPlayable());
    int redraws = 0;
    QObject::connect(&model->preview(), &PreviewController::shownGradeChanged, [&] { ++redraws; });

    model->preview().liveGrade().setExposure(1.5);
    model->preview().liveGrade().setTemperature(-80);
    model->preview().showLiveGrade();
    const PreviewGrade shown = model->preview().shownGrade();
    EXPECT_EQ(shown.grade.exposure, 1.5);
    EXPECT_EQ(shown.grade.temperature, -80);
    EXPECT_FALSE(shown.lut.has_value());
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(clipAt(0).grade.exposure, 0) << "moving a slider leaves the record alone";

    model->preview().commitLiveGrade();
    EXPECT_EQ(clipAt(0).grade.exposure, 1.5);
    EXPECT_EQ(clipAt(0).grade.temperature, -80);

    // Values still pending when another clip is selected go to the clip being left.
    model->preview().liveGrade().setContrast(1.3);
    model->preview().showLiveGrade();
    model->selectClip(idAt(1));
    EXPECT_EQ(clipAt(0).grade.contrast, 1.3);
    EXPECT_EQ(clipAt(1).grade.contrast, 1);
    EXPECT_EQ(model->preview().liveGrade().exposure(), 0) << "the sliders show the new clip";
    ASSERT_TRUE(waitUntilPlayable());
    EXPECT_EQ(model->preview().shownGrade().grade.exposure, 0);

    // The LUT reaches the live grade with the values.
    ASSERT_TRUE(
        chooseLUT(testsupport::testdataPath(QStringLiteral("luts/arri_logc_to_rec709_davinci3d_33.cube"))));
    EXPECT_TRUE(model->preview().shownGrade().lut.has_value());
    model->look().clearLUT();
    EXPECT_FALSE(model->preview().shownGrade().lut.has_value());
}

// Adding or removing clips reloads the preview; values still on the sliders go to their clip first.
TEST_F(GradeEditing, PendingValuesSurviveAddingAndRemovingClips) {
    addAndProbe({clipOf("a.mp4", 1), clipOf("b.mp4", 1)});
    model->preview().liveGrade().setExposure(1.5);
    addAndProbe({clipOf("c.mp4", 1)});
    EXPECT_EQ(clipAt(0).grade.exposure, 1.5);
    EXPECT_EQ(model->preview().liveGrade().exposure(), 1.5);

    model->preview().liveGrade().setSaturation(0.4);
    model->removeClip(idAt(2));
    EXPECT_EQ(clipAt(0).grade.saturation, 0.4);
    EXPECT_EQ(model->preview().liveGrade().saturation(), 0.4);
    EXPECT_EQ(clipAt(1).grade.saturation, 1);
}

TEST_F(GradeEditing, ResetAndApplyToAll) {
    addAndProbe({clipOf("a.mp4", 1), clipOf("b.mp4", 1), clipOf("c.mp4", 1)});
    model->preview().liveGrade().setExposure(1.5);
    model->preview().liveGrade().setSaturation(0.4);
    model->preview().applyAdjustmentsToAll();
    for (const ClipItem& clip : model->clips()) {
        EXPECT_EQ(clip.grade.exposure, 1.5);
        EXPECT_EQ(clip.grade.saturation, 0.4);
    }
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Adjustments applied to all clips."));

    model->selectClip(idAt(1));
    EXPECT_EQ(model->preview().liveGrade().exposure(), 1.5);
    model->preview().resetAdjustments();
    EXPECT_EQ(model->preview().liveGrade().exposure(), 0);
    EXPECT_EQ(model->preview().liveGrade().contrast(), 1);
    EXPECT_EQ(model->preview().liveGrade().saturation(), 1);
    EXPECT_EQ(model->preview().liveGrade().temperature(), 0);
    const ClipItem reset = clipAt(1);
    EXPECT_EQ(reset.grade.exposure, 0);
    EXPECT_EQ(reset.grade.saturation, 1);
    EXPECT_EQ(model->preview().shownGrade().grade.exposure, 0);
    EXPECT_EQ(clipAt(0).grade.exposure, 1.5) << "the others keep theirs";
}

TEST_F(GradeEditing, GradesWrittenIntoTheListSurviveTheCommitsOfSelectionAndConversion) {
    // As the command-line program does it: every clip's grade written into the list, then a run.
    addAndProbe({clipOf("a.mp4", 1), clipOf("b.mp4", 1)});
    QList<ClipItem> clips = model->clips();
    clips[0].grade.exposure = 1;
    clips[1].grade.exposure = -1;
    model->setClips(clips);
    EXPECT_EQ(model->preview().liveGrade().exposure(), 1)
        << "the sliders follow the selected clip's new grade";

    QStringList filters;
    model->exporter().setCommandRecorder([&](const QString&, const QStringList& arguments, const QString&) {
        const auto vf = arguments.indexOf(QStringLiteral("-vf"));
        filters << (vf >= 0 ? arguments.value(vf + 1) : arguments.join(' '));
    });
    ASSERT_TRUE(convert());
    EXPECT_EQ(clipAt(0).grade.exposure, 1);
    EXPECT_EQ(clipAt(1).grade.exposure, -1);
    ASSERT_EQ(filters.size(), 2);
    EXPECT_NE(filters.at(0), filters.at(1));

    // The run walked the selection to the last clip without loading it: the sliders still hold the first
    // clip's values, and selecting must not write them into the last one.
    EXPECT_EQ(model->selectedClipID(), idAt(1));
    model->selectClip(idAt(0));
    EXPECT_EQ(clipAt(0).grade.exposure, 1);
    EXPECT_EQ(clipAt(1).grade.exposure, -1);

    // Reordering the list keeps values that are still being dragged.
    model->preview().liveGrade().setExposure(0.25);
    QList<ClipItem> reordered = model->clips();
    std::swap(reordered[0], reordered[1]);
    model->setClips(reordered);
    EXPECT_EQ(model->preview().liveGrade().exposure(), 0.25);
}

// --- Stills ---------------------------------------------------------------------------------------------

using Stills = StillPreviewTest;

TEST_F(Stills, AClipThatDoesNotPlayShowsAGradedStillAtItsRememberedPlace) {
    const QString path = clipOf("a.mp4", 2);
    model->addURLs(urlsOf({path}));
    const QUuid id = idAt(0);
    const QImage atStart = referenceStill(model->ffmpeg(), path, 0, QDir(root.path()).filePath("start.png"));
    const QImage atFifth =
        referenceStill(model->ffmpeg(), path, 0.4, QDir(root.path()).filePath("fifth.png"));
    ASSERT_NE(atStart, atFifth);

    // Probed, the clip's playhead goes to 20 % of its length and the still is made there.
    ASSERT_TRUE(waitUntil(
        [&] {
            return !model->isProbing() && model->preview().sourceStill() &&
                   rgb(*model->preview().sourceStill()) == atFifth;
        },
        15000));
    EXPECT_FALSE(model->preview().clock().isPlayable());
    EXPECT_NEAR(model->preview().clock().seconds(), 0.4, 1e-9);
    EXPECT_NEAR(clipAt(0).previewFraction, 0.2, 1e-9);
    EXPECT_TRUE(
        QFile::exists(QDir(workspaceDir()).filePath(id.toString(QUuid::WithoutBraces) + "-source.png")));
    ASSERT_TRUE(model->preview().gradedStill());
    EXPECT_EQ(*model->preview().gradedStill(), *model->preview().sourceStill())
        << "neutral and no LUT: the still as it is";

    // Moving a slider grades the still on every step, as the still grader does.
    model->preview().liveGrade().setExposure(1);
    model->preview().showLiveGrade();
    ASSERT_TRUE(model->preview().gradedStill());
    const auto expected = model->grader().render({1, 1, 1, 0});
    ASSERT_TRUE(expected);
    EXPECT_EQ(*model->preview().gradedStill(), *expected);
    EXPECT_NE(rgb(*model->preview().gradedStill()), atFifth);

    // Scrubbing to the start makes the still there.
    model->preview().setPosition(0);
    ASSERT_TRUE(waitUntil(
        [&] { return model->preview().sourceStill() && rgb(*model->preview().sourceStill()) == atStart; },
        10000));
    EXPECT_EQ(clipAt(0).previewFraction, 0);

    // The last clip going empties the preview.
    model->removeSelected();
    EXPECT_FALSE(model->preview().sourceStill());
    EXPECT_FALSE(model->preview().gradedStill());
    EXPECT_FALSE(model->grader().sourceImage);
    EXPECT_FALSE(model->preview().player().hasItem());
}

TEST_F(Stills, QuicklySelectingThreeClipsMakesOnlyTheLastStill) {
    addAndProbe({clipOf("a.mp4", 1), clipOf("b.mp4", 1), clipOf("c.mp4", 1), clipOf("d.mp4", 1)});
    ASSERT_TRUE(waitUntil([&] { return model->preview().sourceStill() && !model->preview().isMakingStill(); },
                          15000));
    testsupport::waitUntil([] { return false; }, 100); // the first clip's requests have all run
    const auto stillOf = [&](int index) {
        return QDir(workspaceDir()).filePath(idAt(index).toString(QUuid::WithoutBraces) + "-source.png");
    };
    ASSERT_TRUE(QFile::exists(stillOf(0)));

    int extractions = 0;
    QObject::connect(&model->preview(), &PreviewController::isMakingStillChanged,
                     [&] { extractions += model->preview().isMakingStill(); });
    model->selectClip(idAt(1));
    model->selectClip(idAt(2));
    model->selectClip(idAt(3));
    ASSERT_TRUE(
        waitUntil([&] { return QFile::exists(stillOf(3)) && !model->preview().isMakingStill(); }, 15000));
    testsupport::waitUntil([] { return false; }, 300);
    EXPECT_EQ(extractions, 1);
    EXPECT_FALSE(QFile::exists(stillOf(1)));
    EXPECT_FALSE(QFile::exists(stillOf(2)));
}

// A run walks the selection over the list without reloading the preview; when it ends, the preview shows
// the clip that is selected, not the one it held when the run began.
TEST_F(Stills, AfterARunThePreviewShowsTheClipTheSelectionEndedOn) {
    addAndProbe({clipOf("a.mp4", 1), clipOf("b.mp4", 2)});
    const QString stillOfA =
        QDir(workspaceDir()).filePath(idAt(0).toString(QUuid::WithoutBraces) + "-source.png");
    const QString stillOfB =
        QDir(workspaceDir()).filePath(idAt(1).toString(QUuid::WithoutBraces) + "-source.png");
    ASSERT_TRUE(waitUntil(
        [&] {
            return QFile::exists(stillOfA) && model->preview().sourceStill() &&
                   !model->preview().isMakingStill();
        },
        15000))
        << "still made: " << QFile::exists(stillOfA)
        << ", shown: " << model->preview().sourceStill().has_value()
        << ", still being made: " << model->preview().isMakingStill()
        << ", status: " << model->statusMessage().value_or(QString()).toStdString();
    model->exporter().start();
    ASSERT_TRUE(waitUntil([&] { return runsFinished > 0; }, 60000));
    EXPECT_EQ(model->selectedClip()->id, idAt(1));
    ASSERT_TRUE(
        waitUntil([&] { return QFile::exists(stillOfB) && !model->preview().isMakingStill(); }, 15000));
    ASSERT_TRUE(model->preview().sourceStill());
    EXPECT_EQ(rgb(*model->preview().sourceStill()), rgb(PixelImage::load(stillOfB).value_or(QImage())));
}

class BadFiles : public StillPreviewTest, public ::testing::WithParamInterface<const char*> {};

// Selected after a clip that showed, a file that cannot be shown leaves nothing of that clip's picture, and
// the preview says why instead of waiting for a picture that never comes.
TEST_P(BadFiles, AFileThatCannotBeShownLeavesNoPictureAndSaysWhy) {
    const QString name = GetParam();
    const QString path = name == QLatin1String("tone.mp4")    ? audioOnly(name)
                         : name == QLatin1String("junk.mp4")  ? file(name, QByteArray(4096, 'x'))
                         : name == QLatin1String("empty.mp4") ? file(name, {})
                         : name == QLatin1String("gone.mp4")  ? clipOf(name, 1)
                                                              : sourcePath(name);
    addAndProbe({clipOf("good.mp4", 1)});
    ASSERT_TRUE(waitUntil([&] { return model->preview().gradedStill() && !model->preview().isMakingStill(); },
                          15000));
    addAndProbe({path});
    const bool vanished = name == QLatin1String("gone.mp4");
    if (vanished) {
        ASSERT_TRUE(clipAt(1).duration); // read when added, removed since
        ASSERT_TRUE(QFile::remove(path));
    }
    model->selectClip(idAt(1));
    ASSERT_TRUE(waitUntil(
        [&] { return model->preview().problem().has_value() && !model->preview().isMakingStill(); }, 15000));
    EXPECT_TRUE(model->preview().problem()->contains(name)) << model->preview().problem()->toStdString();
    if (!vanished) {
        EXPECT_EQ(model->preview().problem(), clipAt(1).errorMessage);
    }
    EXPECT_FALSE(model->preview().clock().isPlayable());
    EXPECT_FALSE(model->preview().player().hasItem());
    EXPECT_FALSE(model->preview().sourceStill());
    EXPECT_FALSE(model->preview().gradedStill());
    EXPECT_FALSE(model->errorMessage()) << "no alert for a clip that cannot be shown";
    // Nothing to set points on.
    const qint64 token = model->trim().windowRequests();
    model->trim().requestWindow();
    EXPECT_EQ(model->trim().windowRequests(), token);

    model->selectClip(idAt(0));
    EXPECT_FALSE(model->preview().problem());
    ASSERT_TRUE(waitUntil([&] { return model->preview().gradedStill() && !model->preview().isMakingStill(); },
                          15000));
}

INSTANTIATE_TEST_SUITE_P(Files, BadFiles,
                         ::testing::Values("tone.mp4", "junk.mp4", "empty.mp4", "missing.mp4", "gone.mp4"),
                         [](const auto& info) {
                             return QString(info.param).replace('.', '_').toStdString();
                         });

// The status line's word about a clip whose file has gone goes with the clip.
TEST_F(StillPreviewTest, TheStatusAboutAVanishedClipGoesWhenTheClipIsRemoved) {
    const QString gone = clipOf("gone.mp4", 1);
    addAndProbe({clipOf("good.mp4", 1), gone});
    ASSERT_TRUE(QFile::remove(gone));
    model->selectClip(idAt(1));
    ASSERT_TRUE(waitUntil(
        [&] { return model->statusMessage().has_value() && !model->preview().isMakingStill(); }, 15000));
    EXPECT_TRUE(model->statusMessage()->contains("gone.mp4")) << model->statusMessage()->toStdString();
    model->removeClip(idAt(0));
    EXPECT_TRUE(model->statusMessage()) << "another clip's removal leaves it";
    model->removeSelected();
    EXPECT_FALSE(model->statusMessage());
    EXPECT_FALSE(model->preview().problem());
}

// --- Without a picture (the command line) ---------------------------------------------------------------

TEST_F(GradeEditing, WithThePreviewOffNothingIsLoadedOrExtractedAndGradesStillCommit) {
    model->preview().setEnabled(false);
    addAndProbe({clipOf("a.mp4", 1), clipOf("b.mp4", 1)});
    model->preview().liveGrade().setExposure(0.7);
    model->selectClip(idAt(1));
    EXPECT_EQ(clipAt(0).grade.exposure, 0.7) << "the clip being left keeps its pending grade";
    model->preview().setPosition(0.5);
    // Give a load or a debounced still every chance to start.
    waitUntil([] { return false; }, 300);
    EXPECT_FALSE(model->preview().player().hasItem());
    EXPECT_FALSE(model->preview().clock().isPlayable());
    EXPECT_FALSE(model->preview().isMakingStill());
    EXPECT_FALSE(model->preview().sourceStill().has_value());
    EXPECT_FALSE(
        QFile::exists(model->workspace() + "/" + idAt(1).toString(QUuid::WithoutBraces) + "-source.png"));
}

// --- No sound output --------------------------------------------------------------------------------------

TEST_F(GradeEditing, AMachineWithoutSoundSaysSoOnceForTheFirstClipWithAudio) {
    // The test players have no audio output, as a server or a container would.
    ASSERT_FALSE(model->preview().player().hasAudioOutput());
    const QString notice = QStringLiteral("No audio output was found: clips play without sound.");
    QStringList shown;
    QObject::connect(model.get(), &AppModel::statusMessageChanged, [&] {
        if (model->statusMessage() == notice) {
            shown << notice;
        }
    });
    addAndProbe({clipOf("a.mp4", 1), clipOf("b.mp4", 1)});
    ASSERT_TRUE(waitUntilPlayable());
    EXPECT_EQ(shown.size(), 1);
    model->selectClip(idAt(1));
    ASSERT_TRUE(waitUntilPlayable());
    EXPECT_EQ(shown.size(), 1) << "told once, not for every clip";
}
