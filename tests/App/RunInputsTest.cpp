#include "App/LookController.h"
#include "AppModelTestSupport.h"

#include "App/ClipList.h"

#include <QFile>
#include <QStandardPaths>

using testsupport::ScopedEnv;
using testsupport::testdataPath;

namespace {

// Calls `during` once, as the run's first clip starts converting.
void onFirstClipStart(AppModel& model, std::function<void()> during) {
    auto pending = std::make_shared<std::function<void()>>(std::move(during));
    QObject::connect(&model.clipList(), &QAbstractItemModel::dataChanged, &model, [&model, pending] {
        if (*pending && model.exporter().isConverting() && !model.clips().isEmpty() &&
            model.clips().first().status == ClipStatus::converting) {
            const auto call = std::move(*pending);
            *pending = nullptr;
            call();
        }
    });
}

} // namespace

using RunInputs = AppModelTest;

// A run exports the look it started with, so no way in may change the look the window shows while it
// runs: not a drop or a hand-over (both arrive as files to add), nor a menu command.
TEST_F(RunInputs, TheLookCannotChangeWhileClipsConvert) {
    QFile::copy(testdataPath("luts/colour_foundry_colour_correct_4.cube"), sourcePath("look.cube"));
    const QString logo = png("logo.png", 64, 64);
    addAndProbe({clip("a.mp4"), clip("b.mp4")});
    QStringList messages;
    QObject::connect(model.get(), &AppModel::statusMessageChanged,
                     [&] { messages << model->statusMessage().value_or(QString()); });
    chooser.answers = {urlsOf({sourcePath("look.cube")}), urlsOf({logo})};
    onFirstClipStart(*model, [&] {
        model->addURLs(urlsOf({sourcePath("look.cube"), logo, clip("late.mp4")}));
        model->chooseLUT();
        model->chooseWatermark();
        model->look().clearLUT();
    });

    ASSERT_TRUE(convert());
    testsupport::waitUntil([&] { return !model->isProbing(); }, 30000);
    EXPECT_FALSE(model->look().lutURL());
    EXPECT_FALSE(model->look().isReadingLUT());
    EXPECT_FALSE(model->look().watermark().url);
    EXPECT_FALSE(model->look().isReadingWatermark());
    EXPECT_TRUE(chooser.requests.isEmpty()) << "a chooser opened during the run";
    EXPECT_EQ(model->clips().size(), 3) << "clips may still be added";
    EXPECT_TRUE(messages.contains(QStringLiteral(
        "2 files skipped: look.cube is a LUT, which cannot change while clips convert; logo.png is a "
        "watermark, which cannot change while clips convert")))
        << messages.join(u'\n').toStdString();

    // Once the run is over the same drop is taken.
    model->addURLs(urlsOf({sourcePath("look.cube")}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !model->look().isReadingLUT(); }, 30000));
    EXPECT_TRUE(model->look().lutURL());
}

// A join that fails fails the clips it was made of; a clip added while it ran was never part of it and
// is left ready, and Retry takes up the join's clips.
TEST_F(RunInputs, AFailedJoinFailsOnlyItsOwnClips) {
    QTemporaryDir tools;
    ASSERT_TRUE(QFile::link(testsupport::supportTool(QStringLiteral("fake-ffmpeg-failing-on.sh")),
                            QDir(tools.path()).filePath("ffmpeg")));
    const ScopedEnv real("LOOMCUT_REAL_FFMPEG", QFile::encodeName(testsupport::realFFmpeg()));
    const ScopedEnv failOn("LOOMCUT_FAKE_FAIL_ON", ".concat-"); // the join's list file, and only the join
    const ScopedEnv path("PATH", QFile::encodeName(tools.path()) + ':' + qgetenv("PATH"));

    addAndProbe({clip("a.mp4"), clip("b.mp4")});
    EncodeSettings settings = model->exporter().settings();
    settings.concatenateClips = true;
    model->exporter().setSettings(settings);
    onFirstClipStart(*model, [&] { model->addURLs(urlsOf({clip("late.mp4")})); });

    ASSERT_TRUE(convert());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !model->isProbing(); }, 30000));
    ASSERT_EQ(model->clips().size(), 3);
    EXPECT_EQ(statuses(), (QList<ClipStatus>{ClipStatus::failed, ClipStatus::failed, ClipStatus::ready}));
    const ClipItem late = model->clips().at(2);
    EXPECT_FALSE(late.errorMessage) << late.errorMessage->toStdString();
    ASSERT_TRUE(model->exporter().canRetryFailedClips());

    QList<QUuid> retried;
    QObject::connect(&model->clipList(), &QAbstractItemModel::dataChanged, [&](const QModelIndex& top) {
        const ClipItem& clip = model->clipList().at(top.row());
        if (clip.status == ClipStatus::converting && !retried.contains(clip.id)) {
            retried << clip.id;
        }
    });
    model->exporter().retryFailedClips();
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(retried, (QList<QUuid>{model->clips().at(0).id, model->clips().at(1).id}));
}
