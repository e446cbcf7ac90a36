#include "WindowTestSupport.h"

#include "Views/AppShell.h"
#include "Views/ContentView.h"
#include "Views/GradedPreviewView.h"
#include "Views/MainWindow.h"
#include "Views/PreviewPane.h"
#include "Views/StatusBarView.h"
#include "Views/TextLabel.h"

#include <QApplication>
#include <QMimeData>
#include <QTest>

// Files the window does not take are named in the status bar with why, one line for the lot.

namespace {

using WindowTestSkippedFiles = WindowTest;

QString song(const QString& path) {
    return testsupport::runTool("ffmpeg", {"-nostdin", "-v", "error", "-f", "lavfi", "-i",
                                           "sine=duration=0.5", "-c:a", "aac", path})
               ? path
               : QString();
}

TEST_F(WindowTestSkippedFiles, AMixedDropShowsOneLineNamingWhatWasSkippedAndWhy) {
    const QString tune = song(sourcePath("song.m4a"));
    ASSERT_FALSE(tune.isEmpty());
    auto* data = new QMimeData;
    data->setUrls(urlsOf({clip("a.mp4"), file("notes.txt", "hello"), tune}));
    ASSERT_TRUE(drop(window->content(), data));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !model->isProbing() && model->statusMessage(); }, 30000));

    EXPECT_EQ(model->clips().size(), 1);
    const QString line = "2 files skipped: notes.txt is not a video; song.m4a has no picture";
    StatusBarView* bar = window->content()->statusBar();
    EXPECT_TRUE(bar->statusLabel()->isVisible());
    EXPECT_EQ(bar->statusLabel()->toolTip(), line); // the label itself may shorten it to fit
    EXPECT_TRUE(line.startsWith(bar->statusLabel()->text().chopped(1)) || bar->statusLabel()->text() == line)
        << bar->statusLabel()->text().toStdString();
    if (!qEnvironmentVariableIsEmpty("LOOMCUT_SCREENSHOT_DIR")) {
        // The picture shows the clip's frame, not the view on its way to it.
        const PreviewPane* pane = window->findChild<PreviewPane*>();
        testsupport::waitUntil([&] { return pane->liveView() && pane->liveView()->presentedFrames() > 0; },
                               10000);
        screenshotsInBothPalettes(window.get(), "skipped-files");
    }
}

// `loomcut DIR` adds the folder's videos as a drop of the folder does; a song beside it is named.
TEST_F(WindowTestSkippedFiles, AFolderOnTheCommandLineAddsItsVideos) {
    QDir(root.path()).mkpath("src/Trip");
    const QString trip = sourcePath("Trip");
    const QString one = clip("one.mp4");
    ASSERT_TRUE(QFile::copy(one, trip + "/clip10.mp4"));
    ASSERT_TRUE(QFile::copy(one, trip + "/clip2.mov"));
    const QString tune = song(sourcePath("song.m4a"));
    AppShell shell(*qApp, {trip, tune}, QDir(root.path()).filePath("Loomcut.conf"));
    // The status line also tells of the sound output, which may come later: every line shown counts.
    QStringList shown;
    QObject::connect(&shell.model(), &AppModel::statusMessageChanged,
                     [&] { shown << shell.model().statusMessage().value_or(""); });
    const QString line = "1 file skipped: song.m4a has no picture";
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            return !shell.model().isProbing() && shell.model().clips().size() == 2 && shown.contains(line);
        },
        30000))
        << shown.join(" | ").toStdString();
    QStringList names;
    for (const ClipItem& clip : shell.model().clips()) {
        names << clip.name;
    }
    EXPECT_EQ(names, (QStringList{"clip2.mov", "clip10.mp4"}));
}

} // namespace
