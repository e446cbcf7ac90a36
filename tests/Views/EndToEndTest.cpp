// A new user's session: start Loomcut on three clips, pick a LUT from the File menu, drag the exposure
// slider, convert, and look at the files.
#include "App/LookController.h"
#include "WindowTestSupport.h"

#include "Views/AppShell.h"
#include "Views/ContentView.h"
#include "Views/InspectorCards.h"
#include "Views/InspectorView.h"
#include "Views/LiveSlider.h"
#include "Views/MainWindow.h"
#include "Views/StatusBarView.h"
#include "Views/TextLabel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>

#include <cmath>

namespace {

// Keeps red and green and takes all blue away: graded pixels are easy to tell.
const QByteArray noBlueCube = "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n";

// Channel values on the 0 to 255 scale. They start at zero because firstFrameMeans adds to them
// pixel by pixel.
struct Means {
    double red = 0, green = 0, blue = 0;
};

// The average colour of a video's first frame.
Means firstFrameMeans(const QString& video, const QString& scratch) {
    // Each call writes to this same name, so the last picture goes first: should ffmpeg fail, an
    // old frame can't pass for this video's. The image is then null with a size of 0 × 0, the
    // loops don't run, and the means stay at zero beside the failed expectation.
    const QString png = scratch + QStringLiteral("/frame.png");
    QFile::remove(png);
    EXPECT_TRUE(
        testsupport::runTool(QStringLiteral("ffmpeg"), {"-nostdin", "-hide_banner", "-loglevel", "error",
                                                        "-y", "-i", video, "-frames:v", "1", png}));
    const QImage frame = QImage(png).convertToFormat(QImage::Format_RGB888);
    Means means;
    // Each pixel adds its share of the mean, so no division is left for the end: 320 × 180 gives
    // 57600 pixels, and an even red of 112 adds 112 / 57600 that many times, which comes to 112.
    const double count = double(frame.width()) * frame.height();
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            const QRgb pixel = frame.pixel(x, y);
            means.red += qRed(pixel) / count;
            means.green += qGreen(pixel) / count;
            means.blue += qBlue(pixel) / count;
        }
    }
    return means;
}

// One second of an even brown-orange (112, 80, 48) with sound: far from the ends of the range, so a brighter
// grade shows in every pixel, and with blue for the LUT to take.
bool makeEvenClip(const QString& path) {
    return testsupport::runTool(QStringLiteral("ffmpeg"), {"-nostdin",
                                                           "-hide_banner",
                                                           "-loglevel",
                                                           "error",
                                                           "-y",
                                                           "-f",
                                                           "lavfi",
                                                           "-i",
                                                           "color=c=0x705030:s=320x180:r=25:d=1",
                                                           "-f",
                                                           "lavfi",
                                                           "-i",
                                                           "sine=frequency=440:sample_rate=48000:duration=1",
                                                           "-c:v",
                                                           "libx264",
                                                           "-preset",
                                                           "ultrafast",
                                                           "-pix_fmt",
                                                           "yuv420p",
                                                           "-c:a",
                                                           "aac",
                                                           "-shortest",
                                                           path})
        .has_value();
}

// Where to press to take hold of the knob, in the slider's own coordinates. The style decides
// where the handle lies, and QSlider keeps its initStyleOption protected, so the option is filled
// here with the range and position that the style works from.
QPoint knobCentre(QSlider* slider) {
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    return slider->style()
        ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider)
        .center();
}

class NewUserTest : public ::testing::Test {
protected:
    // The clips and the LUT have to be on disk before the shell is made, as it gets the clips'
    // paths at once. A failed ASSERT here skips the test's body but not TearDown, which therefore
    // has to cope with a shell that was never made.
    void SetUp() override {
        // Qt's own dialogs are widgets of this process, which a test can find and answer; the
        // desktop's native ones are not.
        QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        ASSERT_TRUE(root.isValid());
        QDir(root.path()).mkpath(QStringLiteral("clips"));
        QDir(root.path()).mkpath(QStringLiteral("looks"));
        QDir(root.path()).mkpath(QStringLiteral("graded"));
        for (const char* name : {"Beach walk.mp4", "City lights.mp4", "Forest path.mp4"}) {
            clips << QDir(root.path()).filePath(QStringLiteral("clips/") + QLatin1String(name));
            ASSERT_TRUE(makeEvenClip(clips.last()));
        }
        QFile lut(QDir(root.path()).filePath(QStringLiteral("looks/No blue.cube")));
        ASSERT_TRUE(lut.open(QIODevice::WriteOnly));
        lut.write(noBlueCube);
        // Closing writes out what QFile still buffers, so that the whole LUT is there to be read.
        lut.close();

        // The .conf path lies in this test's temporary folder, and each test has a fixture of its
        // own, so no test meets the file of another.
        shell = std::make_unique<AppShell>(*qApp, clips,
                                           QDir(root.path()).filePath(QStringLiteral("Loomcut.conf")));
        window().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
        // Durations arrive after the clips are added. The size is checked as well because all_of
        // is true for an empty list, which would end the wait at once.
        ASSERT_TRUE(testsupport::waitUntil([&] {
            const auto& added = shell->model().clips();
            return added.size() == 3 && std::all_of(added.cbegin(), added.cend(),
                                                    [](const ClipItem& c) { return c.duration.has_value(); });
        }));
    }

    // The shell is null here when SetUp stopped early or when the test has already let it go, as
    // the mid-run test does. It is reset before the count, so that what is counted is an ffmpeg
    // that outlived the shell.
    void TearDown() override {
        if (shell) {
            EXPECT_TRUE(waitForEncoderHint(shell->model()));
        }
        shell.reset();
        EXPECT_EQ(testsupport::runningChildTools(QStringLiteral("ffmpeg")), 0);
    }

    // This and the two accessors that build on it reach through the shell, so they must not be
    // called once it has been reset.
    MainWindow& window() const { return shell->window(); }
    InspectorView* inspector() const { return window().content()->inspector(); }
    QString graded() const { return QDir(root.path()).filePath(QStringLiteral("graded")); }

    // File ▸ Choose LUT…, clicked in the open menu; the dialog is answered with the look.
    void chooseLUTFromTheMenu() {
        // The File menu is found by its place, first in the menu bar, and not by its title:
        // another menu put before it would be opened instead.
        QMenu* file = window().menuBar()->actions().at(0)->menu();
        QTest::mouseClick(window().menuBar(), Qt::LeftButton, {},
                          window().menuBar()->actionGeometry(window().menuBar()->actions().at(0)).center());
        ASSERT_TRUE(testsupport::waitUntil([&] { return file->isVisible(); }));
        // The answer is arranged before the click that brings up the dialog, since a modal dialog
        // holds up the code after it. The method doesn't wait for the LUT to be read; a test that
        // needs it there waits for lutURL itself.
        answerNextFileDialog(QDir(root.path()).filePath(QStringLiteral("looks")),
                             {QStringLiteral("No blue.cube")});
        QTest::mouseClick(file, Qt::LeftButton, {},
                          file->actionGeometry(window().chooseLUTAction()).center());
    }

    void chooseOutputFolder() {
        OutputSection* output = inspector()->output();
        inspector()->ensureWidgetVisible(output->chooseButton());
        // The dialog is answered in the root with the name of the folder inside it, so the folder
        // chosen is the one graded() returns.
        answerNextFileDialog(root.path(), {QStringLiteral("graded")});
        QTest::mouseClick(output->chooseButton(), Qt::LeftButton);
    }

    void dragExposureUp() {
        LiveSlider* slider = inspector()->adjustments()->exposure()->slider();
        inspector()->ensureWidgetVisible(slider);
        // The start is read once and each move is measured from it, so rounding to whole pixels
        // doesn't add up. Multiplying before dividing keeps the last step exact: with a distance
        // of 45, step 1 moves 4 pixels and step 10 the full 45, the point where the button is
        // released.
        const QPoint start = knobCentre(slider);
        QTest::mousePress(slider, Qt::LeftButton, {}, start);
        const int distance = slider->width() / 6; // about +1 EV over the six stops of the range
        for (int step = 1; step <= 10; ++step) {
            QTest::mouseMove(slider, start + QPoint(distance * step / 10, 0));
        }
        QTest::mouseRelease(slider, Qt::LeftButton, {}, start + QPoint(distance, 0));
    }

    void pressConvert() {
        ConvertButton* convert = inspector()->convertButton();
        inspector()->ensureWidgetVisible(convert);
        // A click on a disabled button does nothing, and the test would only find out after
        // waitForStatus had run its full time.
        ASSERT_TRUE(convert->isEnabled());
        QTest::mouseClick(convert, Qt::LeftButton);
    }

    // Waits up to two minutes for exactly this text in a visible label and returns false if it
    // doesn't come, so callers have to check the result.
    bool waitForStatus(const QString& text) {
        TextLabel* status = window().content()->statusBar()->statusLabel();
        return testsupport::waitUntil([&] { return status->isVisible() && status->text() == text; }, 120000);
    }

    // Sorted by name, so that it can be compared with a fixed list. Without QDir::Hidden the
    // listing leaves out dot files, which is where the mid-run test looks for working files.
    QStringList gradedFiles() const { return QDir(graded()).entryList(QDir::Files, QDir::Name); }

    // Members are destroyed in reverse order, so the folder is removed last, after the shell that
    // uses the files in it.
    QTemporaryDir root;
    QStringList clips;
    std::unique_ptr<AppShell> shell;
};

} // namespace

TEST_F(NewUserTest, GradesThreeClipsIntoThreeFiles) {
    chooseLUTFromTheMenu();
    ASSERT_TRUE(testsupport::waitUntil([&] { return shell->model().look().lutURL().has_value(); }));
    EXPECT_EQ(window().content()->statusBar()->summaryLabel()->text(),
              QStringLiteral("3 clips · No blue.cube"));
    chooseOutputFolder();
    ASSERT_EQ(shell->model().exporter().outputFolder()->toLocalFile(), graded());

    dragExposureUp();
    // The distance is a share of the slider's width in whole pixels, so the value isn't exactly 1;
    // the bounds leave 0.4 EV on either side.
    const double exposure = shell->model().selectedClip()->grade.exposure;
    EXPECT_GT(exposure, 0.6);
    EXPECT_LT(exposure, 1.4);
    // Exposure is the first clip's own: the others stay as they were.
    EXPECT_EQ(shell->model().clips().at(1).grade.exposure, 0);

    pressConvert();
    screenshot(&window(), QStringLiteral("new-user-converting"));
    ASSERT_TRUE(waitForStatus(QStringLiteral("Done: converted 3 clips.")));
    screenshot(&window(), QStringLiteral("new-user-done"));
    ASSERT_EQ(gradedFiles(),
              (QStringList{"Beach walk_graded.mp4", "City lights_graded.mp4", "Forest path_graded.mp4"}));

    // The source is measured by the same route as the results, so its own encoding and conversion
    // to RGB are already in the numbers compared.
    const Means source = firstFrameMeans(clips.at(0), root.path());
    const Means brighter = firstFrameMeans(graded() + QStringLiteral("/Beach walk_graded.mp4"), root.path());
    const Means plain = firstFrameMeans(graded() + QStringLiteral("/City lights_graded.mp4"), root.path());
    // The LUT took the blue from every clip; the exposure brightened the first only.
    EXPECT_GT(source.blue, 40);
    // The LUT's blue output is 0 throughout; the margin is for what YUV and lossy encoding put
    // back.
    EXPECT_LT(brighter.blue, 8);
    EXPECT_LT(plain.blue, 8);
    // One EV doubles the value and the LUT leaves red alone: from 112, an exposure of 1 gives 224.
    // From about 1.2 the product passes 255, where an 8-bit channel ends, hence the cap.
    EXPECT_NEAR(brighter.red, std::min(255.0, source.red * std::exp2(exposure)), 12);
    EXPECT_NEAR(plain.red, source.red, 6);
}

TEST_F(NewUserTest, JoinsThreeClipsIntoOneVideo) {
    chooseLUTFromTheMenu();
    chooseOutputFolder();
    QCheckBox* combine = inspector()->encode()->combine();
    inspector()->ensureWidgetVisible(combine);
    // Clicks near the left edge, on the box itself. The centre of a wide check box can lie beyond
    // its label, where a click doesn't toggle it.
    QTest::mouseClick(combine, Qt::LeftButton, {}, QPoint(8, combine->height() / 2));
    ASSERT_TRUE(shell->model().exporter().settings().concatenateClips);
    EXPECT_EQ(inspector()->convertButton()->text(), QStringLiteral("Export one video"));
    dragExposureUp();

    pressConvert();
    ASSERT_TRUE(waitForStatus(QStringLiteral("Done: combined 3 clips into one video.")));
    const QStringList files = gradedFiles();
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files.first().endsWith(QLatin1String(".mp4")));
    // With these options ffprobe prints the bare number and a line break. Three clips of one
    // second make 3.0, with some room for audio frames that don't end on the second; text that is
    // no number reads as 0 and fails.
    const auto duration = testsupport::runTool(QStringLiteral("ffprobe"),
                                               {"-v", "error", "-show_entries", "format=duration", "-of",
                                                "csv=p=0", graded() + QLatin1Char('/') + files.first()});
    ASSERT_TRUE(duration);
    EXPECT_NEAR(duration->trimmed().toDouble(), 3.0, 0.3);
    // The joined video opens with the first clip, so its first frame is held against that clip's
    // source and exposure.
    const Means joined = firstFrameMeans(graded() + QLatin1Char('/') + files.first(), root.path());
    const Means source = firstFrameMeans(clips.at(0), root.path());
    EXPECT_LT(joined.blue, 8);
    EXPECT_NEAR(joined.red,
                std::min(255.0, source.red * std::exp2(shell->model().clips().at(0).grade.exposure)), 12);
}

// The program ending while a clip converts: however it is asked to (the window closed, Quit, the desktop
// session ending), the event loop returns and main() lets the shell go, window first, then the model. No
// working file stays in the folder and no ffmpeg runs on. The stand-in ffmpeg paces each conversion, so
// that the end comes mid-clip on any machine.
TEST_F(NewUserTest, EndingTheProgramMidRunLeavesNoWorkingFileAndNoFfmpeg) {
    const testsupport::PacedFFmpeg paced;
    chooseOutputFolder();
    ASSERT_EQ(shell->model().exporter().outputFolder()->toLocalFile(), graded());
    pressConvert();
    // Lists the folder anew at each call. QDir::Hidden is needed for dot files to appear at all;
    // the first one shows that a conversion is under way.
    const auto hidden = [&] { return QDir(graded()).entryList({".*"}, QDir::Files | QDir::Hidden); };
    ASSERT_TRUE(testsupport::waitUntil([&] { return !hidden().isEmpty(); }, 60000));

    // The checks follow at once, without waiting, so the shell's destruction itself has to end
    // ffmpeg and remove the working file.
    shell.reset();
    EXPECT_EQ(testsupport::runningChildTools(QStringLiteral("ffmpeg")), 0) << testsupport::childProcesses();
    EXPECT_TRUE(hidden().isEmpty()) << hidden().join(' ').toStdString();
}
