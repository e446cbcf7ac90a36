// What a Linux desktop program is expected to do beyond its own work: keep its settings between starts,
// stop cleanly when it is closed or the session ends during a run, fit the screen, and answer the keyboard.
#include "App/LookController.h"
#include "WindowTestSupport.h"

#include "App/AppSettings.h"
#include "Views/AboutDialog.h"
#include "Views/ContentView.h"
#include "Views/EndSignals.h"
#include "Views/FileDialogChooser.h"
#include "Views/InspectorCards.h"
#include "Views/InspectorView.h"
#include "Views/MainWindow.h"
#include "Views/PreviewPane.h"
#include "Views/PreviewPicture.h"
#include "Views/PreviewRenderer.h"
#include "Views/QuitGuard.h"
#include "Views/RecentLUTsMenu.h"
#include "Views/ScreenFit.h"
#include "Views/ShortcutsWindow.h"
#include "Views/StatusBarView.h"
#include "Views/WatermarkPlacementView.h"
#include "Views/WindowSettings.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTest>

#include <csignal>

using testsupport::waitUntil;

namespace {

const QByteArray tinyCube = "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n";

class WindowTestSettings : public WindowTest {
protected:
    QString settingsFile() const { return QDir(root.path()).filePath(QStringLiteral("config/Loomcut.conf")); }
};

// What the window was left with comes back in a new window: size and place, pane widths, the export
// choices, the LUT and watermark with its placement, the output folder, the dialogs' folders and the
// recent LUTs (the LUT just taken first).
TEST_F(WindowTestSettings, ASecondStartComesBackAsTheFirstWasLeft) {
    const QString first = file("first.cube", tinyCube);
    const QString second = file("second.cube", tinyCube);
    const QString badge = png("badge.png", 80, 40);
    QList<int> panes;
    QDir().mkpath(outputDir());
    const QString shoot = QDir(root.path()).filePath(QStringLiteral("Shoot"));
    QDir().mkpath(shoot);
    {
        FileDialogChooser chooser(window.get());
        WindowSettings settings(AppSettings(settingsFile()), *model, *window, chooser);
        settings.restore();
        window->setGeometry(QRect(30, 40, 1500, 950));
        window->content()->splitter()->setSizes({320, 800, 380});
        panes = window->content()->splitter()->sizes();
        EncodeSettings encode = model->exporter().settings();
        encode.codec = VideoCodec::hevc;
        encode.quality = QualityPreset::balanced;
        encode.jobs = 2;
        encode.removeAudio = true;
        encode.keepGoing = true;
        model->exporter().setSettings(encode);
        ASSERT_TRUE(chooseLUT(first));
        ASSERT_TRUE(chooseLUT(second));
        ASSERT_TRUE(chooseWatermark(badge));
        model->look().updateWatermarkLayout(0.1, 0.15, 0.3);
        model->look().updateWatermarkOpacity(0.6);
        chooser.setLastFolders({{FileChooserRequest::Purpose::clips, shoot}});
        EXPECT_EQ(window->recentLUTsMenu()->paths(), (QStringList{second, first}));
    } // the window's settings are written as they go

    AppModel model2(workspaceDir() + QStringLiteral("-2"), nullptr, playerOptions);
    MainWindow window2(model2);
    FileDialogChooser chooser2(&window2);
    WindowSettings settings2(AppSettings(settingsFile()), model2, window2, chooser2);
    settings2.restore();
    window2.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window2));
    ASSERT_TRUE(waitUntil(
        [&] { return !model2.look().isReadingLUT() && !model2.look().isReadingWatermark(); }, 60000));
    ASSERT_TRUE(waitUntil([&] { return window2.size() == QSize(1500, 950); }));
    EXPECT_EQ(window2.content()->splitter()->sizes(), panes);
    EXPECT_EQ(model2.exporter().settings().codec, VideoCodec::hevc);
    EXPECT_EQ(model2.exporter().settings().quality, QualityPreset::balanced);
    EXPECT_EQ(model2.exporter().settings().jobs, 2);
    EXPECT_TRUE(model2.exporter().settings().removeAudio);
    EXPECT_TRUE(model2.exporter().settings().keepGoing);
    EXPECT_EQ(model2.look().lutURL(), QUrl::fromLocalFile(second));
    EXPECT_EQ(model2.exporter().outputFolder(), QUrl::fromLocalFile(outputDir()));
    const WatermarkSettings watermark = model2.look().watermark();
    EXPECT_EQ(watermark.url, QUrl::fromLocalFile(badge));
    EXPECT_NEAR(watermark.x, model->look().watermark().x, 1e-9);
    EXPECT_NEAR(watermark.y, model->look().watermark().y, 1e-9);
    EXPECT_NEAR(watermark.widthFraction, model->look().watermark().widthFraction, 1e-9);
    EXPECT_NEAR(watermark.opacity, 0.6, 1e-9);
    EXPECT_EQ(chooser2.startFolder(FileChooserRequest::Purpose::clips), shoot);
    EXPECT_EQ(window2.recentLUTsMenu()->paths(), (QStringList{second, first}));

    // A recent LUT is taken from the menu; Clear empties it, and the file keeps that.
    QList<QAction*> items = window2.recentLUTsMenu()->actions();
    ASSERT_GE(items.size(), 4);
    EXPECT_EQ(items.at(1)->text(), QStringLiteral("&2 first.cube"));
    items.at(1)->trigger();
    ASSERT_TRUE(waitUntil([&] { return model2.look().lutURL() == QUrl::fromLocalFile(first); }, 60000));
    EXPECT_EQ(window2.recentLUTsMenu()->paths(), (QStringList{first, second}));
    window2.recentLUTsMenu()->actions().last()->trigger();
    EXPECT_TRUE(window2.recentLUTsMenu()->paths().isEmpty());
    ASSERT_TRUE(settings2.saveNow());
    EXPECT_TRUE(AppSettings(settingsFile()).load().recentLUTs.isEmpty());
}

// A place kept from a larger screen, or from a screen no longer there, is moved and shrunk onto this one.
TEST_F(WindowTestSettings, AKeptPlaceThatNoLongerFitsIsBroughtOntoTheScreen) {
    SavedSettings kept;
    kept.windowGeometry = QRect(3000, 2000, 2560, 1640);
    ASSERT_TRUE(AppSettings(settingsFile()).save(kept));
    FileDialogChooser chooser(window.get());
    WindowSettings settings(AppSettings(settingsFile()), *model, *window, chooser);
    settings.restore();
    QApplication::processEvents();
    const QRect available = window->screen()->availableGeometry();
    EXPECT_TRUE(available.contains(window->geometry()))
        << window->geometry().x() << "," << window->geometry().y() << " " << window->width() << "x"
        << window->height();
}

TEST(ScreenFit, ARectangleIsMovedAndShrunkOntoTheScreenItMostlyCovers) {
    const QRect left(0, 0, 1366, 768);
    const QRect right(1366, 0, 1920, 1080);
    struct Case {
        QRect wanted;
        QRect fitted;
    };
    const Case cases[] = {
        {{100, 100, 800, 600}, {100, 100, 800, 600}},     // fits: left as it is
        {{-200, -50, 800, 600}, {0, 0, 800, 600}},        // partly off the left edge
        {{0, 0, 1300, 1640}, {0, 0, 1300, 768}},          // taller than its screen
        {{0, 0, 2560, 1640}, {1366, 0, 1920, 1080}},      // larger than both: onto the one it covers most
        {{1200, 100, 800, 600}, {1366, 100, 800, 600}},   // mostly on the right screen
        {{5000, 3000, 1500, 950}, {0, 0, 1366, 768}},     // on no screen: the first one
        {{1500, 900, 1500, 950}, {1500, 130, 1500, 950}}, // off the bottom of the right screen
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScreenFit::onto(c.wanted, {left, right}), c.fitted)
            << c.wanted.x() << "," << c.wanted.y() << " " << c.wanted.width() << "x" << c.wanted.height();
    }
    EXPECT_EQ(ScreenFit::firstSize({1280, 820}, {700, 450}, QRect(0, 0, 960, 540)), QSize(960, 540));
    EXPECT_EQ(ScreenFit::firstSize({1280, 820}, {700, 450}, QRect(0, 0, 1920, 1080)), QSize(1280, 820));
}

// The window's smallest size is what its panes need, and it fits the small screens a user may have: a
// 1366 × 768 laptop, and a 1920 × 1080 screen at twice the density (960 × 540 points). At those sizes the
// convert button and the status bar are inside the window.
TEST_F(WindowTest, TheSmallestWindowFitsSmallScreensWithItsButtonAndStatusBarInside) {
    addAndProbe({clip("a.mp4")});
    for (const QSize screen : {QSize(1366, 768), QSize(960, 540)}) {
        SCOPED_TRACE(::testing::Message() << screen.width() << "x" << screen.height());
        const QSize smallest = window->minimumSizeHint();
        EXPECT_LE(smallest.width(), screen.width());
        EXPECT_LE(smallest.height(), screen.height());
        window->resize(screen);
        ASSERT_TRUE(waitUntil([&] { return window->size() == screen; }));
        QApplication::processEvents();
        const QRect inside = window->rect();
        for (QWidget* part : {static_cast<QWidget*>(window->content()->inspector()->convertButton()),
                              static_cast<QWidget*>(window->content()->statusBar())}) {
            const QRect at(part->mapTo(window.get(), QPoint(0, 0)), part->size());
            EXPECT_TRUE(part->isVisible());
            EXPECT_TRUE(inside.contains(at)) << part->metaObject()->className();
        }
    }
    window->resize(MainWindow::preferredSize);
}

// Run with QT_SCALE_FACTOR=2 on a 1920 × 1080 display (a test of its own in CMake): the window opens
// within the screen and its smallest size fits it.
TEST_F(WindowTest, AtAnyScaleTheWindowOpensWithinTheScreen) {
    const QRect available = window->screen()->availableGeometry();
    EXPECT_TRUE(available.contains(window->frameGeometry()))
        << window->width() << "x" << window->height() << " in " << available.width() << "x"
        << available.height();
    EXPECT_LE(window->minimumSizeHint().width(), available.width());
    EXPECT_LE(window->minimumSizeHint().height(), available.height());
}

class WindowTestQuit : public WindowTest {
protected:
    // A run long enough to be stopped: its first clip converts for several seconds.
    void startLongRun() {
        addAndProbe({clip("long.mp4", {.seconds = 20, .width = 1280, .height = 720}), clip("b.mp4")});
        model->exporter().start();
        // The export's own ffmpeg, writing into the output folder (stills and the encoder lookup run too).
        ASSERT_TRUE(waitUntil(
            [&] { return testsupport::runningChildToolsNaming(QStringLiteral("ffmpeg"), outputDir()) > 0; },
            30000))
            << testsupport::childProcesses();
    }
    void expectNothingLeft() {
        EXPECT_EQ(outputEntries(), QStringList{}) << outputEntries().join(' ').toStdString();
        EXPECT_EQ(testsupport::runningChildToolsNaming(QStringLiteral("ffmpeg"), outputDir()), 0)
            << testsupport::childProcesses();
    }
};

// Closing during a run asks first. Cancel keeps it converting; Stop and Quit ends every tool, removes the
// partial file and then closes the window.
TEST_F(WindowTestQuit, QuitDuringARunAsksThenStopsCleanlyAndCloses) {
    startLongRun();
    window->quitAction()->trigger();
    QMessageBox* question = window->quitGuard()->question();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text(), QStringLiteral("Stop the conversion and quit?"));
    EXPECT_TRUE(window->isVisible());
    question->button(QMessageBox::Cancel)->click();
    EXPECT_TRUE(waitUntil([&] { return window->quitGuard()->question() == nullptr; }));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(model->exporter().isConverting());

    window->close(); // the window's own close button takes the same way
    question = window->quitGuard()->question();
    ASSERT_NE(question, nullptr);
    QPushButton* stop = nullptr;
    for (QAbstractButton* button : question->buttons()) {
        if (button->text() == QStringLiteral("&Stop and Quit")) {
            stop = qobject_cast<QPushButton*>(button);
        }
    }
    ASSERT_NE(stop, nullptr);
    stop->click();
    ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }, 20000));
    EXPECT_FALSE(model->exporter().hasExportRun());
    expectNothingLeft();
}

// SIGTERM from the session asks nothing: the run stops cleanly and the window closes.
TEST_F(WindowTestQuit, SigtermDuringARunStopsCleanlyWithoutAQuestion) {
    EndSignals endSignals;
    ASSERT_TRUE(endSignals.isInstalled());
    QObject::connect(&endSignals, &EndSignals::endRequested, window.get(),
                     [this] { window->quitGuard()->stopAndClose(); });
    startLongRun();
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }, 20000));
    EXPECT_EQ(window->quitGuard()->question(), nullptr);
    expectNothingLeft();
}

TEST_F(WindowTestQuit, WithoutARunTheWindowClosesAtOnce) {
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->quitGuard()->question(), nullptr);
}

// Offscreen (the suite's name keeps it off the shared display): keyboard focus there is the process's
// own, where on the display the windows of tests running side by side take it from each other.
class KeyboardWindow : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // Keys go to the active window only.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
};

// S toggles the split only while the preview has focus; in the clip list it is typed (its type-ahead).
// The preview's buttons take focus from the keyboard.
TEST_F(KeyboardWindow, SplitsOnlyFromThePreviewAndItsButtonsTakeFocus) {
    addAndProbe({clip("apple.mp4"), clip("sunset.mp4")});
    QListView* list = window->content()->findChild<QListView*>();
    ASSERT_NE(list, nullptr);
    list->setFocus();
    ASSERT_TRUE(waitUntil([&] { return list->hasFocus(); }));
    QAction* split = window->content()->findChild<PreviewPane*>()->splitAction();
    QTest::keyClick(list, Qt::Key_S);
    EXPECT_FALSE(split->isChecked()) << "S reached the split from the clip list";
    EXPECT_EQ(list->currentIndex().row(), 1) << "the type-ahead did not get S";

    PreviewPicture* picture = window->content()->findChild<PreviewPicture*>();
    ASSERT_NE(picture, nullptr);
    picture->setFocus();
    ASSERT_TRUE(waitUntil([&] { return picture->hasFocus(); }));
    QTest::keyClick(picture, Qt::Key_S);
    EXPECT_TRUE(split->isChecked());

    for (QPushButton* button : window->content()->findChild<PreviewPane*>()->findChildren<QPushButton*>()) {
        EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus) << button->toolTip().toStdString();
    }
}

// With focus, the arrow keys move the split divider and the watermark, Shift in larger steps.
TEST_F(KeyboardWindow, ArrowKeysMoveTheDividerAndTheWatermark) {
    addAndProbe({clip("a.mp4")});
    ASSERT_TRUE(chooseWatermark(png("badge.png", 80, 40)));
    PreviewPane* pane = window->content()->findChild<PreviewPane*>();
    PreviewPicture* picture = pane->findChild<PreviewPicture*>();
    pane->splitAction()->setChecked(true);
    const double share = pane->splitShare();
    picture->setFocus();
    ASSERT_TRUE(waitUntil([&] { return picture->hasFocus(); }));
    QTest::keyClick(picture, Qt::Key_Right);
    EXPECT_NEAR(pane->splitShare(), share + PreviewPicture::dividerStep, 1e-9);
    QTest::keyClick(picture, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_NEAR(pane->splitShare(), share + PreviewPicture::dividerStep - PreviewPicture::dividerLargeStep,
                1e-9);

    WatermarkPlacementView* overlay = pane->findChild<WatermarkPlacementView*>();
    ASSERT_NE(overlay, nullptr);
    model->look().updateWatermarkLayout(0.4, 0.4);
    EXPECT_TRUE(overlay->focusPolicy() & Qt::TabFocus);
    overlay->setFocus();
    ASSERT_TRUE(waitUntil([&] { return overlay->hasFocus(); }));
    const WatermarkSettings before = model->look().watermark();
    QTest::keyClick(overlay, Qt::Key_Left);
    QTest::keyClick(overlay, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_NEAR(model->look().watermark().x, before.x - WatermarkPlacementView::keyStep, 1e-9);
    EXPECT_NEAR(model->look().watermark().y, before.y + WatermarkPlacementView::largeKeyStep, 1e-9);

    model->look().clearWatermark();
    EXPECT_EQ(overlay->focusPolicy(), Qt::NoFocus);
}

// Help ▸ Keyboard Shortcuts lists the menus' commands with their keys and the keys of the panes; About
// names the version and the tools found.
TEST_F(KeyboardWindow, TheHelpMenuListsTheShortcutsAndNamesTheVersions) {
    window->shortcutsAction()->trigger();
    ShortcutsWindow* shortcuts = window->shortcutsWindow();
    ASSERT_NE(shortcuts, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shortcuts));
    const QStringList rows = shortcuts->rows();
    for (const char* expected :
         {"File", "Add Clips…|Ctrl+O", "Quit|Ctrl+Q", "Set In & Out…|Ctrl+T", "Split Comparison|S",
          "Stop|Ctrl+.", "Keyboard Shortcuts|F1", "Play or pause|Space", "Set the in point|I"}) {
        EXPECT_TRUE(rows.contains(QString::fromUtf8(expected))) << expected;
    }
    screenshotsInBothPalettes(shortcuts, QStringLiteral("keyboard-shortcuts"));
    shortcuts->close();

    window->aboutAction()->trigger();
    AboutDialog* about = window->aboutDialog();
    ASSERT_NE(about, nullptr);
    ASSERT_TRUE(waitUntil([&] { return about->toolsLabel()->text().contains(QStringLiteral("5.")); }, 30000));
    EXPECT_TRUE(about->toolsLabel()->text().contains(QStringLiteral("Player: mpv ")))
        << about->toolsLabel()->text().toStdString();
    // Where the live picture is graded, and by which GL.
    EXPECT_TRUE(
        about->toolsLabel()->text().contains(QStringLiteral("Preview: ") + PreviewRenderer::description()))
        << about->toolsLabel()->text().toStdString();
    bool named = false;
    for (const QLabel* label : about->findChildren<QLabel*>()) {
        named = named || label->text() == QStringLiteral("Loomcut ") + AboutDialog::programVersion();
    }
    EXPECT_TRUE(named);
    about->close();
}

} // namespace
