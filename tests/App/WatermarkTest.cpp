/*
 * Checks the life of a watermark from the chosen image to the PNG staged for the export. Position
 * and width are fractions of the video frame, and the height follows from them as video aspect ×
 * width ÷ image aspect, which is where the expected numbers come from. Choosing an image sets the
 * placement, later updates are clamped against the frame, and a run writes the image into the
 * workspace, where the tests read it back. Large pictures are read in the background, so a later
 * choice can overtake an earlier one.
 */
#include "App/LookController.h"
#include "App/PreviewController.h"
#include "AppModelTestSupport.h"

#include "Export/ExportStaging.h"

#include <QFile>
#include <QThreadPool>
#include <QTimer>

namespace {

// A file that can't be opened gives an empty array, just as an empty file does, so a comparison
// means something only when the file is known to exist.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

using Watermark = AppModelTest;

TEST_F(Watermark, ChosenImageStartsInTheBottomRightCorner) {
    struct Case {
        int width, height;
        double x, y, widthFraction;
    };
    // Square on 16:9: h = 16/9 × 0.18 = 0.32. Tall (aspect 0.25): h would be 1.28, so the width shrinks to
    // 0.135 for a height of 0.96 and y starts at 0.
    const Case cases[] = {{64, 64, 0.78, 1 - 0.32 - 0.04, 0.18}, {25, 100, 0.78, 0.0, 0.135}};
    // x is 1 − 0.18 − 0.04 = 0.78 in both cases. It stays there when the tall image shrinks to
    // 0.135, which leaves a gap of 0.085 at the right instead of 0.04.
    for (const Case& c : cases) {
        ASSERT_TRUE(chooseWatermark(png(QStringLiteral("wm%1.png").arg(c.width), c.width, c.height)));
        const WatermarkSettings w = model->look().watermark();
        ASSERT_TRUE(w.url);
        EXPECT_NEAR(w.x, c.x, 1e-9);
        EXPECT_NEAR(w.y, c.y, 1e-9);
        EXPECT_NEAR(w.widthFraction, c.widthFraction, 1e-9);
        EXPECT_EQ(w.opacity, 1.0);
        EXPECT_TRUE(model->look().watermarkPreview());
    }
    // No clip is set in this test, so 16:9 is the aspect used without a selection.
    EXPECT_NEAR(model->preview().videoAspect(), 16.0 / 9.0, 1e-12);
    EXPECT_TRUE(model->look().watermarkEditable());
    EXPECT_EQ(model->look().watermark(), model->look().watermark());
}

TEST_F(Watermark, UnreadableFileIsReportedAndChangesNothing) {
    ASSERT_TRUE(chooseWatermark(png("logo.png", 64, 64)));
    const WatermarkSettings before = model->look().watermark();
    QFile huge(sourcePath("huge.png"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // The message below calls this size 300 MB, so its megabytes are units of 1024 × 1024 bytes.
    ASSERT_TRUE(huge.resize(300LL * 1024 * 1024)); // sparse: nothing is written
    huge.close();
    const std::pair<QString, QString> cases[] = {
        {file("fake.png", "no picture here"),
         QStringLiteral("Could not read that watermark. Use a PNG or SVG with transparency.")},
        {huge.fileName(),
         QStringLiteral("The watermark “huge.png” is 300 MB, and a watermark file may be at most 256 MB.")},
        {sourcePath("gone.png"), QStringLiteral("The watermark “gone.png” could not be opened.")},
    };
    for (const auto& [path, message] : cases) {
        // Cleared each round, so that a message from the case before can't pass for this one.
        model->setErrorMessage(std::nullopt);
        // True here doesn't mean that the image was accepted: the refused files give it too, and
        // the refusal shows in the error message.
        ASSERT_TRUE(chooseWatermark(path));
        EXPECT_EQ(model->errorMessage(), message);
        EXPECT_EQ(model->look().watermark(), before);
        EXPECT_TRUE(model->look().watermarkPreview());
    }
}

// Pictures past Qt's limit for one image are read scaled to what the preview and the export use.
TEST_F(Watermark, LargePicturesAreReadAndStaged) {
    model->setClips({ClipItem(QUrl::fromLocalFile(sourcePath("a.mp4")))});
    // The recorder ignores what it is given; the checks below look at the staged image, not at the
    // commands.
    model->exporter().setCommandRecorder([](const QString&, const QStringList&, const QString&) {});
    for (const QSize size : {QSize(6000, 6000), QSize(8000, 8000), QSize(8000, 2000)}) {
        SCOPED_TRACE(size.width());
        ASSERT_TRUE(
            chooseWatermark(png(QStringLiteral("large-%1x%2.png").arg(size.width()).arg(size.height()),
                                size.width(), size.height())));
        ASSERT_FALSE(model->errorMessage()) << model->errorMessage()->toStdString();
        ASSERT_TRUE(model->look().watermarkPreview());
        // The preview may be smaller than the file but must keep its shape: 1 for the squares, 4
        // for 8000 × 2000.
        EXPECT_DOUBLE_EQ(ExportStaging::imageAspect(*model->look().watermarkPreview()),
                         double(size.width()) / size.height());
        ASSERT_TRUE(convert());
        EXPECT_NE(model->statusMessage(), QStringLiteral("Could not prepare the watermark."));
        const QImage staged(QDir(workspaceDir()).filePath("active-watermark.png"));
        // The longer side, here the width, comes down to 2048: 8000 × 2000 is staged as 2048 ×
        // 512, the squares as 2048 × 2048.
        EXPECT_EQ(staged.size(), QSize(2048, 2048 * size.height() / size.width()));
        // The picture itself, not an empty canvas: its opaque middle survives the scaling.
        EXPECT_EQ(staged.pixelColor(staged.width() / 2, staged.height() / 2).alpha(), 255);
        // The corner has to stay transparent, so the scaling may not flatten the picture onto a
        // background.
        EXPECT_EQ(staged.pixelColor(2, 2).alpha(), 0);
    }
}

// A large picture is read off the main thread while the earlier watermark stays; one chosen after it wins,
// and the large one, when it has been read, is dropped.
TEST_F(Watermark, ALaterChoiceWinsOverALargePictureStillBeingRead) {
    const QString first = png("first.png", 64, 64);
    ASSERT_TRUE(chooseWatermark(first));
    const QString large = png("large.png", 8000, 8000);
    const QString later = png("later.png", 50, 100);

    // Set directly on the controller, so that the test goes on while the picture is being read.
    model->look().setWatermark(QUrl::fromLocalFile(large));
    EXPECT_EQ(model->look().watermark().url, QUrl::fromLocalFile(first))
        << "the earlier one holds while it is read";
    std::optional<bool> readingWhileTheLoopTurns;
    // The timer fires only when the event loop turns, so a true value shows that the main thread
    // was free during the read. The optional tells "not fired yet" apart from "fired and not
    // reading".
    QTimer::singleShot(0, [&] { readingWhileTheLoopTurns = model->look().isReadingWatermark(); });
    ASSERT_TRUE(testsupport::waitUntil([&] { return readingWhileTheLoopTurns.has_value(); }, 30000));
    EXPECT_TRUE(*readingWhileTheLoopTurns);

    model->look().setWatermark(QUrl::fromLocalFile(later));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !model->look().isReadingWatermark(); }, 60000));
    // The reading flag may drop while the overtaken read still runs. The pool is therefore emptied
    // first, and another 300 ms give its result time to arrive, before the later choice is
    // checked.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(60000));
    testsupport::waitUntil([] { return false; }, 300);
    EXPECT_EQ(model->look().watermark().url, QUrl::fromLocalFile(later));
    ASSERT_TRUE(model->look().watermarkPreview());
    // 50 ÷ 100 = 0.5; the large square picture would give 1.
    EXPECT_DOUBLE_EQ(ExportStaging::imageAspect(*model->look().watermarkPreview()), 0.5);
    EXPECT_FALSE(model->errorMessage());
}

TEST_F(Watermark, UpdatesAreClampedIntoTheFrame) {
    EXPECT_FALSE(model->look().watermarkEditable());
    ASSERT_TRUE(chooseWatermark(png("logo.png", 64, 64)));

    model->look().updateWatermarkOpacity(0.01);
    // Opacity has a floor of 0.05, so the mark can't fade out of sight.
    EXPECT_EQ(model->look().watermark().opacity, 0.05);
    // 0.9 is first cut to 0.8. A square image of that width would be 16/9 × 0.8 = 1.42 frames
    // high, so the width shrinks further, to 0.54.
    model->look().updateWatermarkSize(0.9);
    EXPECT_DOUBLE_EQ(model->look().watermark().widthFraction,
                     0.8 * 0.96 / (16.0 / 9 * 0.8)); // height held at 0.96
    model->look().updateWatermarkLayout(0.95, 0.1, 0.2);
    EXPECT_DOUBLE_EQ(model->look().watermark().widthFraction, 0.2);
    EXPECT_DOUBLE_EQ(model->look().watermark().x, 0.8); // dragged past the right edge
    EXPECT_DOUBLE_EQ(model->look().watermark().y, 0.1);
    // Without a third argument the width stays at 0.2. The height is then 0.356, so y can go no
    // further than 0.644.
    model->look().updateWatermarkLayout(-1, 2);
    EXPECT_EQ(model->look().watermark().x, 0);
    EXPECT_NEAR(model->look().watermark().y, 1 - 16.0 / 9 * 0.2, 1e-12);
}

TEST_F(Watermark, ResetKeepsSizeAndOpacityAndClearRestoresDefaults) {
    ASSERT_TRUE(chooseWatermark(png("logo.png", 64, 64)));
    model->look().updateWatermarkSize(0.1);
    model->look().updateWatermarkOpacity(0.5);
    model->look().updateWatermarkLayout(0.1, 0.1);
    model->look().resetWatermarkPlacement();
    // The margin of 0.04 applies to the current width, not to the default one: 1 − 0.1 − 0.04 =
    // 0.86.
    EXPECT_NEAR(model->look().watermark().x, 0.86, 1e-12);
    EXPECT_NEAR(model->look().watermark().y, 1 - 16.0 / 9 * 0.1 - 0.04, 1e-12);
    EXPECT_EQ(model->look().watermark().widthFraction, 0.1);
    EXPECT_EQ(model->look().watermark().opacity, 0.5);

    model->look().clearWatermark();
    EXPECT_EQ(model->look().watermark(), WatermarkSettings());
    EXPECT_FALSE(model->look().watermarkPreview());
    model->look().resetWatermarkPlacement(); // nothing to place
    EXPECT_EQ(model->look().watermark(), WatermarkSettings());
}

TEST_F(Watermark, VideoAspectComesFromTheSelectedClip) {
    ClipItem clip(QUrl::fromLocalFile(sourcePath("a.mp4")));
    clip.width = 400;
    clip.height = 300;
    model->setClips({clip});
    model->selectClip(clip.id);
    EXPECT_DOUBLE_EQ(model->preview().videoAspect(), 4.0 / 3.0);
    ASSERT_TRUE(chooseWatermark(png("logo.png", 64, 64)));
    // On a 4:3 frame the same width gives a lower mark: 4/3 × 0.18 = 0.24, so y is 0.72 where 16:9
    // gives 0.64.
    EXPECT_NEAR(model->look().watermark().y, 1 - 4.0 / 3 * 0.18 - 0.04, 1e-12);
}

TEST_F(Watermark, PreparedPNGIsReusedUntilAnotherImageIsChosen) {
    model->setClips({ClipItem(QUrl::fromLocalFile(sourcePath("a.mp4")))});
    model->exporter().setCommandRecorder([](const QString&, const QStringList&, const QString&) {});
    ASSERT_TRUE(chooseWatermark(png("logo.png", 300, 100)));
    ASSERT_TRUE(convert());
    const QString staged = QDir(workspaceDir()).filePath("active-watermark.png");
    const QImage rendered(staged);
    // An image this small is staged at its own size and not enlarged.
    EXPECT_EQ(rendered.size(), QSize(300, 100));

    // Mark the staged file: a second run must use it as it is.
    QImage marked(10, 10, QImage::Format_RGBA8888);
    marked.fill(Qt::red);
    ASSERT_TRUE(marked.save(staged, "PNG"));
    const QByteArray markedBytes = contents(staged);
    ASSERT_TRUE(convert());
    // Equal bytes show that the file was left alone; rendering it again would have replaced the
    // red square.
    EXPECT_EQ(contents(staged), markedBytes);

    ASSERT_TRUE(chooseWatermark(png("other.png", 50, 100)));
    ASSERT_TRUE(convert());
    EXPECT_EQ(QImage(staged).size(), QSize(50, 100));
}

TEST_F(Watermark, NotEditableDuringARun) {
    model->setClips({ClipItem(QUrl::fromLocalFile(clip("a.mp4")))});
    ASSERT_TRUE(chooseWatermark(png("logo.png", 64, 64)));
    // The image is chosen before the run starts, so the run alone can make it uneditable.
    model->exporter().start();
    EXPECT_TRUE(model->exporter().isConverting());
    EXPECT_FALSE(model->look().watermarkEditable());
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_TRUE(model->look().watermarkEditable());
}
