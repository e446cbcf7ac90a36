#include "App/ClipList.h"
#include "App/LookController.h"
#include "AppModelTestSupport.h"
#include "Grading/PreviewGrader.h"

using testsupport::waitUntil;

// The controller on its own, over a list and a look of its own: what it asks of the rest of the program
// goes through its hooks only, in the order the window relies on.
class ExportHooks : public AppModelTest {
protected:
    // The calls the controller made, one line each.
    QStringList calls;

    std::unique_ptr<ExportController> makeController(ClipList& list, LookController& look,
                                                     FFmpegService& ffmpeg) {
        ExportController::Hooks hooks;
        hooks.prepareRun = [this] { calls << QStringLiteral("prepare"); };
        hooks.showStatus = [this](std::optional<QString> text) {
            calls << QStringLiteral("status ") + text.value_or(QStringLiteral("-"));
        };
        hooks.showError = [this](std::optional<QString> text) {
            calls << QStringLiteral("error ") + text.value_or(QStringLiteral("-"));
        };
        hooks.followClip = [this, &look](const ClipItem& clip) {
            calls << QStringLiteral("follow %1%2").arg(clip.name, look.isLocked() ? " locked" : "");
        };
        hooks.runEnded = [this] { calls << QStringLiteral("ended"); };
        auto controller =
            std::make_unique<ExportController>(list, look, ffmpeg, workspaceDir(), std::move(hooks));
        controller->setOutputFolder(QUrl::fromLocalFile(outputDir()));
        controller->setSettings(model->exporter().settings());
        QObject::connect(controller.get(), &ExportController::conversionRunFinished,
                         [this] { calls << QStringLiteral("finished"); });
        return controller;
    }
};

TEST_F(ExportHooks, ADryRunFollowsTheClipsInListOrderWithTheLookLocked) {
    addAndProbe({clip("a.mp4"), clip("b.mp4"), file("empty.mp4", {})});
    ClipList list;
    list.setClips(model->clips());
    FFmpegService ffmpeg;
    PreviewGrader grader;
    LookController look(ffmpeg, grader, workspaceDir(), [] { return 16.0 / 9.0; });
    auto controller = makeController(list, look, ffmpeg);
    QStringList commands;
    controller->setCommandRecorder(
        [&](const QString&, const QStringList& arguments, const QString&) { commands << arguments.last(); });

    controller->start();
    ASSERT_TRUE(waitUntil([&] { return calls.contains(QStringLiteral("finished")); }, 60000));

    // The empty clip is left out with a note; the sliders and the selection follow the other two.
    ASSERT_GE(calls.size(), 4);
    EXPECT_EQ(calls.mid(0, 2), (QStringList{"prepare", "error -"}));
    EXPECT_EQ(calls.filter(QStringLiteral("follow")),
              (QStringList{"follow a.mp4 locked", "follow b.mp4 locked"}));
    EXPECT_EQ(calls.mid(calls.size() - 2), (QStringList{"ended", "finished"}));
    EXPECT_TRUE(calls.at(calls.size() - 3)
                    .startsWith(QStringLiteral("status Done: converted 2 clips. 1 clip left out:")))
        << calls.join('\n').toStdString();
    EXPECT_FALSE(look.isLocked());
    EXPECT_FALSE(controller->hasExportRun());
    EXPECT_EQ(commands, (QStringList{QDir(outputDir()).filePath("a_graded.mp4"),
                                     QDir(outputDir()).filePath("b_graded.mp4")}));
    EXPECT_EQ(list.at(0).status, ClipStatus::done);
    EXPECT_EQ(list.at(1).status, ClipStatus::done);
    // The model's own list was never touched.
    EXPECT_EQ(statuses(), (QList<ClipStatus>{ClipStatus::ready, ClipStatus::ready, ClipStatus::failed}));
}
