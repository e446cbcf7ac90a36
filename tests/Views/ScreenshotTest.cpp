// The pictures of the window that the README shows: the program as it starts on the demo's kind of files,
// during a run and after it, in the light and the dark palette. They are written only when
// LOOMCUT_SCREENSHOT_DIR is set (scripts/screenshots.sh); the test checks the states it pictures either way.
#include "App/LookController.h"
#include "WindowTestSupport.h"

#include "App/ClipThumbnails.h"
#include "App/LiveGrade.h"
#include "App/PreviewClock.h"
#include "App/PreviewController.h"
#include "App/TrimSession.h"
#include "Export/Translation.h"
#include "Views/AppShell.h"
#include "Views/ClipListView.h"
#include "Views/ContentView.h"
#include "Views/GradedPreviewView.h"
#include "Views/InspectorCards.h"
#include "Views/InspectorView.h"
#include "Views/MainWindow.h"
#include "Views/Palette.h"
#include "Views/PreviewPane.h"
#include "Views/StatusBarView.h"
#include "Views/TextLabel.h"
#include "Views/TrimEditorWindow.h"

#include <QApplication>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

// Runs the whole application on generated files and checks the states it passes through, taking
// pictures on the way. The fixture writes three clips and a small LUT into a temporary folder,
// starts the shell on them and waits until the model has settled. The tests then drive the model
// directly, wait for the effect to show and hand the window to the helper that pictures it in both
// palettes. Nearly every step is asynchronous, so a change is followed by a wait on the state it
// leads to. A derived fixture puts a German locale and catalogue around the same start.
class Screenshots : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        // The folder has to exist first: the clips and the LUT are written into it, and
        // QFile::open creates no directories.
        QDir(root.path()).mkpath(QStringLiteral("Demo"));
        const struct {
            const char* name;
            const char* source;
        } demo[] = {{"Beach walk.mp4", "testsrc2"},
                    {"City lights.mp4", "smptehdbars"},
                    {"Forest path.mp4", "rgbtestsrc"}};
        // Three seconds leave room for the trim test's points at 0.8 and 2.2, and the status texts
        // checked later count exactly these three clips.
        for (const auto& clip : demo) {
            testsupport::ClipSpec spec;
            spec.seconds = 3;
            spec.width = 1280;
            spec.height = 720;
            spec.videoSource = QLatin1String(clip.source);
            files << QDir(root.path()).filePath(QStringLiteral("Demo/") + QLatin1String(clip.name));
            ASSERT_FALSE(testsupport::makeClip(files.last(), spec).isEmpty());
        }
        QFile lut(QDir(root.path()).filePath(QStringLiteral("Demo/Demo warm.cube")));
        ASSERT_TRUE(lut.open(QIODevice::WriteOnly));
        // Size 2 means 2 x 2 x 2 = 8 rows, with red changing fastest. The last row is the output
        // for white: (1, 1, 1) becomes (1, 0.95, 0.85), which takes some green and more blue away
        // and so gives the warm tint.
        lut.write(
            "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 0.9 0\n1 0.95 0\n0 0 0.85\n1 0 0.8\n0 0.9 0.85\n1 0.95 0.85\n");
        // Closing flushes the text to disk before the shell is started on the file.
        lut.close();
        files << lut.fileName();
        shell = std::make_unique<AppShell>(*qApp, files,
                                           QDir(root.path()).filePath(QStringLiteral("Loomcut.conf")));
        // The output goes under the temporary root as well, so the converted clips disappear with
        // it.
        shell->model().exporter().setOutputFolder(
            QUrl::fromLocalFile(QDir(root.path()).filePath(QStringLiteral("Graded"))));
        // Quick to encode; the pictures look the same.
        EncodeSettings quick = shell->model().exporter().settings();
        // This edits a copy that keeps the other settings as they were; the exporter sees the
        // change only through setSettings below.
        quick.codec = VideoCodec::h264;
        quick.quality = QualityPreset::small;
        shell->model().exporter().setSettings(quick);
        window().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
        // Both conditions are needed: before probing has begun isProbing() may already be false,
        // and the count shows that the clips have arrived. The LUT is the fourth file but not a
        // clip, hence 3.
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return !shell->model().isProbing() && shell->model().clips().size() == 3; }));
        ASSERT_TRUE(waitForEncoderHint(shell->model()));
        // The rows' pictures, as a user sees them a moment after the clips come in.
        ASSERT_TRUE(testsupport::waitUntil(
            [&] {
                // An empty list would pass at once; the wait above for three clips is what gives
                // this loop something to check.
                for (const ClipItem& clip : shell->model().clips()) {
                    if (!shell->model().thumbnails().thumbnail(clip.id)) {
                        return false;
                    }
                }
                return true;
            },
            30000));
        if (!qEnvironmentVariableIsEmpty("LOOMCUT_SCREENSHOT_DIR")) {
            // The pictures show the preview's frame, not the view on its way to it.
            const PreviewPane* pane = window().findChild<PreviewPane*>();
            // The result is left unchecked: with no live view or no frame within ten seconds, the
            // test goes on and still checks its states.
            testsupport::waitUntil(
                [&] { return pane->liveView() && pane->liveView()->presentedFrames() > 0; }, 10000);
        }
    }

    // The palette belongs to the shell, so it is set back to light before the shell goes. The
    // ffmpeg count comes after the reset, since only then must every child process have ended.
    void TearDown() override {
        shell->palette().apply(false);
        shell.reset();
        EXPECT_EQ(testsupport::runningChildTools(QStringLiteral("ffmpeg")), 0);
    }

    MainWindow& window() const { return shell->window(); }

    // Every picture in both palettes; the high-density run adds its scale to the names.
    void picture(const QString& name, QWidget* shown = nullptr) {
        // With QT_SCALE_FACTOR=2 the dark main window is named "main-window-dark@2x"; unset or "1"
        // adds nothing.
        const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR");
        const QString suffix = scale.isEmpty() || scale == QLatin1String("1")
                                   ? QString()
                                   : QStringLiteral("@") + scale + QLatin1Char('x');
        for (bool dark : {false, true}) {
            shell->palette().apply(dark);
            QTest::qWait(300); // the GL picture repaints on its next frame
            screenshot(shown != nullptr ? shown : &window(),
                       name + (dark ? QStringLiteral("-dark") : QStringLiteral("-light")) + suffix);
        }
        // The loop ends on dark, so this returns to light for the steps that follow.
        shell->palette().apply(false);
    }

    // Declared before the shell, so it is destroyed after it: the folder outlives the program that
    // uses its files.
    QTemporaryDir root;
    QStringList files;
    std::unique_ptr<AppShell> shell;
};

} // namespace

TEST_F(Screenshots, MainWindowBeforeDuringAndAfterARun) {
    AppModel& model = shell->model();
    // The grade of the first clip, as a user leaves it.
    model.preview().liveGrade().setExposure(0.4);
    model.preview().liveGrade().setTemperature(25);
    model.preview().commitLiveGrade();
    picture(QStringLiteral("main-window"));

    model.exporter().start();
    // Checked without a wait, so start() has to enter the converting state before it returns.
    ASSERT_TRUE(model.exporter().isConverting());
    // The run goes on while the picture is taken, because its waits keep the event loop turning;
    // the dark version can therefore show more progress than the light one.
    ASSERT_TRUE(testsupport::waitUntil([&] { return model.exporter().conversionFraction() > 0.15; }, 60000));
    picture(QStringLiteral("main-window-converting"));

    ASSERT_TRUE(testsupport::waitUntil([&] { return !model.exporter().isConverting(); }, 120000));
    ASSERT_EQ(model.statusMessage().value_or(QString()), QStringLiteral("Done: converted 3 clips."));
    // The preview loads the clip the run ended on; the picture shows its frame.
    const PreviewPane* pane = window().findChild<PreviewPane*>();
    // Counting from here makes the wait below ask for a frame presented after this point, not one
    // left from before. Without a live view the count starts at 0, and the first frame of a new
    // view is enough.
    const auto framesBefore = pane->liveView() ? pane->liveView()->presentedFrames() : 0;
    testsupport::waitUntil(
        [&] {
            return model.preview().clock().isPlayable() && pane->liveView() &&
                   pane->liveView()->presentedFrames() > framesBefore;
        },
        10000);
    picture(QStringLiteral("main-window-done"));
}

TEST_F(Screenshots, InAndOutWindowOnATrimmedClip) {
    AppModel& model = shell->model();
    // Both points are set before the window is requested, so it opens on a clip already trimmed;
    // the playhead at 1.4 later falls between them.
    model.trim().setInPoint(0.8, false);
    model.trim().setOutPoint(2.2, false);
    model.trim().requestWindow();
    TrimEditorWindow* trim = window().trimWindow();
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return trim->isVisible() && model.trim().clock().isPlayable(); }));
    model.trim().setPlayhead(1.4);
    // Moving the playhead takes effect asynchronously; the extra 300 ms after this wait give the
    // view time to repaint.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !model.trim().player().timeUpdatesSuppressed(); }));
    QTest::qWait(300);
    picture(QStringLiteral("in-and-out"), trim);
}

TEST_F(Screenshots, SmallestWindowWithAWatermarkScrolledToTheLastCard) {
    AppModel& model = shell->model();
    // A badge as a user might put on their clips: a white rounded label with a word on it.
    QImage badge(360, 120, QImage::Format_ARGB32);
    // A QImage made from a size has uninitialised pixels, so without the fill the corners outside
    // the rounded label would hold garbage.
    badge.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is saved.
        QPainter painter(&badge);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(255, 255, 255, 230));
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(badge.rect(), 24, 24);
        painter.setPen(QColor(0x1d, 0x1d, 0x1f));
        QFont font = painter.font();
        font.setPixelSize(64);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(badge.rect(), Qt::AlignCenter, QStringLiteral("LOOM"));
    }
    const QString path = QDir(root.path()).filePath(QStringLiteral("Demo/Badge.png"));
    ASSERT_TRUE(badge.save(path));
    model.look().setWatermark(QUrl::fromLocalFile(path));
    ASSERT_TRUE(testsupport::waitUntil([&] { return model.look().watermarkPreview().has_value(); }));

    const QSize smallest = window().minimumSizeHint();
    window().resize(smallest);
    // A window system may apply a resize late, or hold the window larger; waiting for the exact
    // size also checks that the window can really be as small as its hint.
    ASSERT_TRUE(testsupport::waitUntil([&] { return window().size() == smallest; }));
    picture(QStringLiteral("main-window-smallest"));
    QScrollArea* cards = window().content()->inspector()->cards();
    // The picture above ran the event loop after the resize, so the maximum read here belongs to
    // the smallest window's layout.
    cards->verticalScrollBar()->setValue(cards->verticalScrollBar()->maximum());
    picture(QStringLiteral("main-window-smallest-scrolled"));
    window().resize(MainWindow::preferredSize);
}

// The window as it first opens on a 1920 x 1080 screen at twice the density (scripts/screenshots.sh runs
// it there): as large as the screen, nothing cut off.
TEST_F(Screenshots, TheWindowAsItOpensOnA1920x1080ScreenAtTwiceTheDensity) {
    // Screen geometry is in device-independent pixels: 960 x 540 at a ratio of 2 gives 1920 x
    // 1080. The ratio is tested separately because a plain 1920 x 1080 screen at 1 gives the same
    // product.
    const QSize pixels = window().screen()->geometry().size() * window().devicePixelRatio();
    if (pixels != QSize(1920, 1080) || window().devicePixelRatio() != 2) {
        GTEST_SKIP() << "for a 1920 x 1080 screen at twice the density";
    }
    // The frame geometry includes the title bar and the available geometry leaves out panels, so
    // the decorated window has to fit, not just its contents.
    EXPECT_TRUE(window().screen()->availableGeometry().contains(window().frameGeometry()));
    picture(QStringLiteral("main-window-on-1920x1080"));
}

TEST_F(Screenshots, EmptyWindowAsItFirstOpens) {
    AppModel& model = shell->model();
    // The first clip is looked up afresh each time round, so no index or iterator is held across a
    // removal.
    while (!model.clips().isEmpty()) {
        model.removeClip(model.clips().first().id);
    }
    // The demo LUT was loaded with the clips and would otherwise still be chosen in the empty
    // window.
    model.look().clearLUT();
    QApplication::processEvents();
    ASSERT_TRUE(window().content()->clipList()->showsPlaceholder());
    ASSERT_FALSE(window().content()->inspector()->convertButton()->isEnabled());
    picture(QStringLiteral("main-window-empty"));
}

TEST_F(Screenshots, ARefusedLUTLeavesTheChosenOneInPlace) {
    AppModel& model = shell->model();
    // SetUp does not wait for the LUT, and not reading could also mean not yet started; a URL
    // being present rules that out.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return !model.look().isReadingLUT() && model.look().lutURL().has_value(); }));
    const QUrl chosen = *model.look().lutURL();
    QFile bad(QDir(root.path()).filePath(QStringLiteral("Demo/badnum.cube")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // All eight rows are there, so the count is right and only the last value, "0.x5", fails to
    // parse as a number.
    bad.write("LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 0.x5\n");
    bad.close();
    model.addURLs({QUrl::fromLocalFile(bad.fileName())});
    ASSERT_TRUE(testsupport::waitUntil([&] { return !model.look().isReadingLUT(); }));
    QMessageBox* alert = nullptr;
    // The alert has to open without blocking: a nested exec() inside this wait would keep the
    // condition from being checked again until someone closed it.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        alert = window().findChild<QMessageBox*>();
        return alert != nullptr && alert->isVisible();
    }));
    EXPECT_TRUE(alert->text().startsWith(QStringLiteral("The LUT “badnum.cube” cannot be used: ")))
        << alert->text().toStdString();
    // The model, the LUT card and the status bar are checked separately, as each could have taken
    // over the refused name on its own.
    EXPECT_EQ(model.look().lutURL(), chosen);
    EXPECT_EQ(window().content()->inspector()->lut()->fileName()->text(), QStringLiteral("Demo warm.cube"));
    EXPECT_EQ(window().content()->statusBar()->summaryLabel()->text(),
              QStringLiteral("3 clips · Demo warm.cube"));

    // The alert is a window of its own: the picture puts it where it stands over the main window.
    if (!qEnvironmentVariableIsEmpty("LOOMCUT_SCREENSHOT_DIR")) {
        const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR");
        const QString suffix = scale.isEmpty() || scale == QLatin1String("1")
                                   ? QString()
                                   : QStringLiteral("@") + scale + QLatin1Char('x');
        for (bool dark : {false, true}) {
            shell->palette().apply(dark);
            QTest::qWait(300);
            // Grabbing a widget leaves out other top-level windows, so the alert is grabbed
            // separately and painted on.
            QPixmap picture = window().grab();
            {
                QPainter painter(&picture);
                // Both positions are global and exclude the frames. With the window at (100, 80)
                // and the alert at (400, 300), the alert is drawn at (300, 220).
                painter.drawPixmap(alert->geometry().topLeft() - window().geometry().topLeft(),
                                   alert->grab());
            }
            const QString name = QStringLiteral("main-window-refused-lut") +
                                 (dark ? QStringLiteral("-dark") : QStringLiteral("-light")) + suffix;
            EXPECT_TRUE(picture.save(qEnvironmentVariable("LOOMCUT_SCREENSHOT_DIR") + QLatin1Char('/') +
                                     name + QStringLiteral(".png")));
        }
        shell->palette().apply(false);
    }
    alert->accept();
}

namespace {

// The same window under a German locale: the program's catalogue and German numbers, installed before
// the window is made, as the program does at its start.
class ScreenshotsInGerman : public Screenshots {
protected:
    // The base SetUp runs last because it builds the window, whose texts and numbers come from the
    // catalogue and default locale in place at that time.
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        german = std::make_unique<Translation>(QLocale(QLocale::German, QLocale::Germany));
        ASSERT_TRUE(german->hasCatalogue());
        Screenshots::SetUp();
    }

    // Undone in reverse: the window goes while its translation still exists, then the catalogue,
    // then the locale. The default locale is process-wide, so leaving it German would change the
    // number formats of later tests.
    void TearDown() override {
        Screenshots::TearDown();
        german.reset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    std::unique_ptr<Translation> german;
};

} // namespace

TEST_F(ScreenshotsInGerman, MainWindowWithAGradeAndAfterARun) {
    AppModel& model = shell->model();
    model.preview().liveGrade().setExposure(0.4);
    model.preview().liveGrade().setTemperature(25);
    model.preview().commitLiveGrade();
    const AdjustmentsSection* adjustments = window().content()->inspector()->adjustments();
    // The decimal comma shows that the label formats 0.4 with the German locale and not with a
    // fixed format.
    EXPECT_EQ(adjustments->exposure()->valueLabel()->text(), QStringLiteral("+0,40 EV"));
    picture(QStringLiteral("main-window-de"));
    QScrollArea* cards = window().content()->inspector()->cards();
    cards->verticalScrollBar()->setValue(cards->verticalScrollBar()->maximum());
    picture(QStringLiteral("main-window-de-scrolled"));
    // Back to the top, so that the picture after the run shows the same cards as the first one.
    cards->verticalScrollBar()->setValue(0);

    model.exporter().start();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !model.exporter().isConverting(); }, 120000));
    ASSERT_EQ(model.statusMessage().value_or(QString()), QStringLiteral("Fertig: 3 Clips konvertiert."));
    const PreviewPane* pane = window().findChild<PreviewPane*>();
    const auto framesBefore = pane->liveView() ? pane->liveView()->presentedFrames() : 0;
    testsupport::waitUntil(
        [&] {
            return model.preview().clock().isPlayable() && pane->liveView() &&
                   pane->liveView()->presentedFrames() > framesBefore;
        },
        10000);
    picture(QStringLiteral("main-window-done-de"));
}
