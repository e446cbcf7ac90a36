// The window's side of clips converting side by side: the status bar while converting (time left, speed,
// the two stops), after a stop after the running clips (and converting the rest), after a run with failures
// (the retry) and after one that left out clips that cannot be read, the Export menu's commands and the
// Export card's "At once" choice. Pictures of the states go to LOOMCUT_SCREENSHOT_DIR when it is set.
#include "WindowTestSupport.h"

#include "App/PreviewClock.h"
#include "App/PreviewController.h"
#include "Views/ContentView.h"
#include "Views/InspectorCards.h"
#include "Views/InspectorView.h"
#include "Views/MainWindow.h"
#include "Views/Palette.h"
#include "Views/StatusBarView.h"
#include "Views/TextLabel.h"

#include <QApplication>
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace {

class BatchWindow : public WindowTest {
protected:
    StatusBarView& bar() const { return *window->content()->statusBar(); }

    void setJobs(int jobs) {
        EncodeSettings settings = model->exporter().settings();
        settings.jobs = jobs;
        model->exporter().setSettings(settings);
    }

    // The status bar alone, light and dark, wide enough for its texts.
    void picture(QWidget* widget, const QString& name) {
        const QString folder = qEnvironmentVariable("LOOMCUT_SCREENSHOT_DIR");
        for (const bool dark : {false, true}) {
            QApplication::setPalette(dark ? Palette::dark() : Palette::light());
            QApplication::processEvents();
            if (!folder.isEmpty()) {
                const QString file = folder + QLatin1Char('/') + name +
                                     (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
                EXPECT_TRUE(widget->grab().save(file)) << file.toStdString();
            }
        }
        QApplication::setPalette(Palette::light());
    }
};

} // namespace

TEST_F(BatchWindow, TheStatusBarShowsTimeLeftAndSpeedAndStopsAfterTheRunningClips) {
    // Each clip reports its progress over 5 s: the estimate settles and the stop comes while both run.
    testsupport::PacedFFmpeg paced(10, 0.5);
    addAndProbe(
        {clip("Beach walk.mp4"), clip("City lights.mp4"), clip("Forest path.mp4"), clip("Harbour.mp4")});
    setJobs(2);
    EXPECT_FALSE(bar().stopAfterCurrentButton()->isVisible());
    EXPECT_FALSE(window->stopAfterCurrentAction()->isEnabled());

    const int before = runsFinished;
    window->convertAllAction()->trigger();
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return !model->exporter().conversionEstimate().isEmpty(); }, 60000));
    EXPECT_TRUE(bar().progressBar()->isVisible());
    EXPECT_TRUE(bar().stopButton()->isVisible());
    EXPECT_TRUE(bar().stopAfterCurrentButton()->isVisible());
    EXPECT_TRUE(bar().stopAfterCurrentButton()->isEnabled());
    EXPECT_TRUE(window->stopAfterCurrentAction()->isEnabled());
    EXPECT_TRUE(bar().estimateLabel()->isVisible());
    EXPECT_EQ(bar().estimateLabel()->text(), model->exporter().conversionEstimate());
    EXPECT_TRUE(bar().estimateLabel()->text().contains(QStringLiteral("\u00d7 real time")));
    EXPECT_TRUE(bar().statusLabel()->text().contains(
        QRegularExpression(QStringLiteral("^Converting .* and 1 more…$"))))
        << bar().statusLabel()->text().toStdString();
    picture(&bar(), QStringLiteral("status-bar-converting"));

    QTest::mouseClick(bar().stopAfterCurrentButton(), Qt::LeftButton);
    EXPECT_FALSE(bar().stopAfterCurrentButton()->isEnabled());
    EXPECT_FALSE(window->stopAfterCurrentAction()->isEnabled());
    EXPECT_EQ(bar().statusLabel()->text(), QStringLiteral("Finishing the 2 running clips…"));
    picture(&bar(), QStringLiteral("status-bar-finishing"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return runsFinished > before; }, 60000));
    EXPECT_EQ(statuses(),
              (QList<ClipStatus>{ClipStatus::done, ClipStatus::done, ClipStatus::ready, ClipStatus::ready}));
    EXPECT_EQ(outputEntries().size(), 2);
    EXPECT_EQ(bar().statusLabel()->text(),
              QStringLiteral("Stopped after the running clips: 2 converted, 2 left."));
    EXPECT_FALSE(bar().stopButton()->isVisible());
    EXPECT_FALSE(bar().estimateLabel()->isVisible());
    EXPECT_FALSE(bar().retryButton()->isVisible());
    picture(&bar(), QStringLiteral("status-bar-stopped-after"));

    // The rest, from the menu or the inspector, and nothing converted twice.
    QPushButton* remaining = window->content()->inspector()->convertRemainingButton();
    EXPECT_TRUE(window->convertRemainingAction()->isEnabled());
    EXPECT_TRUE(remaining->isVisible());
    if (!qEnvironmentVariableIsEmpty("LOOMCUT_SCREENSHOT_DIR")) {
        // The picture of the clip the run ended on, once it shows.
        testsupport::waitUntil([&] { return model->preview().clock().isPlayable(); });
        QTest::qWait(500);
        screenshotsInBothPalettes(window.get(), QStringLiteral("main-window-convert-remaining"));
    }
    QTest::mouseClick(remaining, Qt::LeftButton);
    EXPECT_TRUE(model->exporter().isConverting());
    EXPECT_FALSE(window->convertRemainingAction()->isEnabled());
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(statuses(), QList<ClipStatus>(4, ClipStatus::done));
    EXPECT_EQ(outputEntries().size(), 4);
    EXPECT_FALSE(window->convertRemainingAction()->isEnabled());
    EXPECT_FALSE(remaining->isVisible());
}

// Clips that cannot be read are marked in the list before the run and left out of it: the status bar names
// them and says why, and the others convert.
TEST_F(BatchWindow, ClipsThatCannotBeReadAreLeftOutWithANoteAndTheOthersConvert) {
    addAndProbe({clip("Beach walk.mp4"), file("empty.mp4", {}), clip("Forest path.mp4"),
                 file("Broken.mp4", QByteArray(2048, 'x')), clip("Harbour.mp4")});
    EXPECT_EQ(statuses().count(ClipStatus::failed), 2);
    const int before = runsFinished;
    window->convertAllAction()->trigger();
    ASSERT_TRUE(testsupport::waitUntil([&] { return runsFinished > before; }, 120000));
    EXPECT_EQ(outputEntries().size(), 3);
    const QString note = bar().statusLabel()->text();
    EXPECT_TRUE(
        note.startsWith(QStringLiteral("Done: converted 3 clips. 2 clips left out: empty.mp4 is empty")))
        << note.toStdString();
    EXPECT_TRUE(note.contains(QStringLiteral("Broken.mp4"))) << note.toStdString();
    EXPECT_EQ(bar().statusLabel()->toolTip(), note);
    EXPECT_FALSE(model->errorMessage()) << "no alert for clips known before the run";
    EXPECT_FALSE(bar().retryButton()->isVisible());
    model->selectClip(model->clips().at(1).id);
    screenshotsInBothPalettes(window.get(), QStringLiteral("main-window-left-out"));
}

TEST_F(BatchWindow, ARunWithFailuresOffersTheRetryInTheStatusBarAndTheMenu) {
    addAndProbe({clip("Beach walk.mp4"), clip("Broken.mp4"), clip("Forest path.mp4")});
    const QString broken = file("Broken.mp4", QByteArray(2048, 'x')); // damaged after it was read
    setJobs(3);
    EXPECT_FALSE(window->retryAction()->isEnabled());
    ASSERT_TRUE(convert());
    model->setErrorMessage(std::nullopt); // the alert, answered
    EXPECT_EQ(bar().statusLabel()->text(), QStringLiteral("Finished: 2 succeeded, 1 failed."));
    EXPECT_TRUE(bar().retryButton()->isVisible());
    EXPECT_TRUE(window->retryAction()->isEnabled());
    picture(&bar(), QStringLiteral("status-bar-retry"));

    QFile::remove(broken);
    ASSERT_TRUE(QFile::copy(sourcePath("Forest path.mp4"), broken));
    QTest::mouseClick(bar().retryButton(), Qt::LeftButton);
    EXPECT_TRUE(model->exporter().isConverting());
    EXPECT_FALSE(bar().retryButton()->isVisible());
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(bar().statusLabel()->text(), QStringLiteral("Done: converted 1 clip."));
    EXPECT_EQ(statuses(), QList<ClipStatus>(3, ClipStatus::done));
    EXPECT_FALSE(window->retryAction()->isEnabled());
}

TEST_F(BatchWindow, TheExportCardChoosesHowManyClipsConvertAtOnce) {
    addAndProbe({clip("a.mp4"), clip("b.mp4")});
    EncodeSection* encode = window->content()->inspector()->encode();
    QComboBox* jobs = encode->jobs();
    setJobs(0);
    EXPECT_EQ(jobs->currentText(),
              model->exporter().automaticJobs() == 1
                  ? QStringLiteral("Automatic (1 clip)")
                  : QStringLiteral("Automatic (%1 clips)").arg(model->exporter().automaticJobs()));
    picture(encode, QStringLiteral("export-card-at-once"));
    const int two = jobs->findData(2);
    ASSERT_GE(two, 0);
    jobs->setCurrentIndex(two);
    emit jobs->activated(two);
    EXPECT_EQ(model->exporter().settings().jobs, 2);
    EXPECT_EQ(jobs->currentText(), QStringLiteral("2 clips"));
    model->exporter().start();
    EXPECT_FALSE(jobs->isEnabled());
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_TRUE(jobs->isEnabled());
}

// "If a clip fails: Go on with the others" converts the clips after a damaged one, names it when the run
// ends and offers Retry; a join, which needs every clip, cannot be told to go on.
TEST_F(BatchWindow, TheExportCardLetsARunGoOnPastAFailedClip) {
    addAndProbe({clip("a.mp4"), clip("b.mp4"), clip("c.mp4")});
    const QString broken = file("b.mp4", QByteArray(2048, 'x'));
    QComboBox* onFailure = window->content()->inspector()->encode()->onFailure();
    EXPECT_EQ(onFailure->currentText(), QStringLiteral("Stop the run"));
    const int goOn = onFailure->findData(true);
    ASSERT_GE(goOn, 0);
    onFailure->setCurrentIndex(goOn);
    emit onFailure->activated(goOn);
    EXPECT_TRUE(model->exporter().settings().keepGoing);

    ASSERT_TRUE(convert());
    EXPECT_EQ(statuses(), (QList<ClipStatus>{ClipStatus::done, ClipStatus::failed, ClipStatus::done}));
    EXPECT_EQ(outputEntries(), (QStringList{"a_graded.mp4", "c_graded.mp4"}));
    EXPECT_EQ(bar().statusLabel()->text(), QStringLiteral("Finished: 2 succeeded, 1 failed. Failed: b.mp4."));
    ASSERT_TRUE(window->retryAction()->isEnabled());
    EXPECT_TRUE(bar().retryButton()->isVisible());
    QFile::remove(broken);
    ASSERT_TRUE(QFile::copy(sourcePath("a.mp4"), broken));
    window->retryAction()->trigger();
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(statuses(), QList<ClipStatus>(3, ClipStatus::done));

    EncodeSettings joined = model->exporter().settings();
    joined.concatenateClips = true;
    model->exporter().setSettings(joined);
    EXPECT_FALSE(onFailure->isEnabled());
    EXPECT_EQ(onFailure->currentText(), QStringLiteral("Stop the run"));
}
