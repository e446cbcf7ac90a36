/*
 * Checks how a request becomes a file dialog and how the answer comes back. The dialog's set-up is
 * tested alone, on dialogs that are never shown; the other tests run choose(), which returns only
 * when its dialog has closed, so each answer is arranged beforehand. The last test keeps one
 * chooser through a series of dialogs, because the folders it remembers between them are what is
 * checked, and each expectation there rests on the calls before it.
 */
#include "Views/FileDialogChooser.h"

#include "WindowTestSupport.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Leaves the purpose at its default, so requests made here share one remembered folder, apart from
// those for the LUT and the output folder.
FileChooserRequest videosRequest() {
    FileChooserRequest request;
    request.allowsMultiple = true;
    request.message = QStringLiteral("Add videos");
    request.prompt = QStringLiteral("Add");
    request.nameFilters = {QStringLiteral("Videos (*.mp4 *.MP4)"), QStringLiteral("All files (*)")};
    return request;
}

TEST(FileDialogChooser, TheDialogTakesTheRequestsKindTitleAndFilters) {
    QFileDialog files;
    FileDialogChooser::configure(files, videosRequest());
    EXPECT_EQ(files.windowTitle(), QStringLiteral("Add videos"));
    EXPECT_EQ(files.fileMode(), QFileDialog::ExistingFiles);
    EXPECT_EQ(files.labelText(QFileDialog::Accept), QStringLiteral("Add"));
    EXPECT_EQ(files.nameFilters(), videosRequest().nameFilters);

    FileChooserRequest folderRequest;
    folderRequest.kind = FileChooserRequest::Kind::folder;
    // A read-only QFileDialog offers no way to make a folder, so this flag has to leave ReadOnly
    // off.
    folderRequest.canCreateDirectories = true;
    QFileDialog folder;
    FileDialogChooser::configure(folder, folderRequest);
    EXPECT_EQ(folder.fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(folder.testOption(QFileDialog::ShowDirsOnly));
    EXPECT_FALSE(folder.testOption(QFileDialog::ReadOnly));
}

TEST(FileDialogChooser, ReturnsTheChosenFilesOrNothingWhenCancelled) {
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QTemporaryDir dir;
    for (const char* name : {"a.mp4", "b.mp4"}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    FileDialogChooser chooser;

    answerNextFileDialog(dir.path(), {QStringLiteral("a.mp4")}, true);
    const QList<QUrl> chosen = chooser.choose(videosRequest());
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.first().toLocalFile(), dir.filePath("a.mp4"));

    // A file is named here too, so the empty result shows that cancelling drops a selection.
    answerNextFileDialog(dir.path(), {QStringLiteral("b.mp4")}, false);
    EXPECT_TRUE(chooser.choose(videosRequest()).isEmpty());
}

// Each of the program's dialogs opens where it was last answered: the folder of the chosen files, or the
// chosen folder itself; first, and when that folder is gone, in the home folder, never in the folder the
// program was started from. A cancelled dialog changes nothing.
TEST(FileDialogChooser, EachDialogOpensWhereItWasLastAnswered) {
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QTemporaryDir dir;
    const QDir root(dir.path());
    for (const char* folder : {"clips", "luts", "started", "out/graded"}) {
        ASSERT_TRUE(root.mkpath(folder));
    }
    for (const char* name : {"clips/a.mp4", "luts/look.cube"}) {
        QFile file(root.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The working folder is moved away from home so that the two can be told apart. It belongs to
    // the whole process, so it is put back at the end.
    const QString before = QDir::currentPath();
    QDir::setCurrent(root.filePath("started"));
    FileDialogChooser chooser;
    FileChooserRequest lut;
    lut.purpose = FileChooserRequest::Purpose::lut;
    lut.nameFilters = {QStringLiteral("LUT files (*.cube)")};
    FileChooserRequest output;
    output.kind = FileChooserRequest::Kind::folder;
    output.purpose = FileChooserRequest::Purpose::outputFolder;
    // Returns the folder the dialog opened in, before the answer took it elsewhere. The folder and
    // name passed in are the answer, not what is expected.
    const auto openedFor = [&](const FileChooserRequest& request, const QString& folder, const QString& name,
                               bool accept) {
        QString openedIn;
        answerNextFileDialog(root.filePath(folder), {name}, accept, &openedIn);
        const QList<QUrl> chosen = chooser.choose(request);
        EXPECT_EQ(chosen.isEmpty(), !accept) << name.toStdString();
        return openedIn;
    };

    EXPECT_EQ(openedFor(videosRequest(), "clips", "a.mp4", true), QDir::homePath());
    EXPECT_EQ(openedFor(lut, "luts", "look.cube", true), QDir::homePath()) << "each dialog has its own";
    // Opens in clips, from the first answer, and is cancelled while in luts. The next call still
    // opens in clips, so looking around in a cancelled dialog leaves no trace.
    EXPECT_EQ(openedFor(videosRequest(), "luts", "look.cube", false), root.filePath("clips"));
    EXPECT_EQ(openedFor(videosRequest(), "clips", "a.mp4", false), root.filePath("clips"))
        << "a cancelled dialog moves nothing";
    EXPECT_EQ(openedFor(lut, "luts", "look.cube", false), root.filePath("luts"));
    // Answered in out with the name graded: the next call opens in out/graded and not in its
    // parent, as a chosen file would have it.
    EXPECT_EQ(openedFor(output, "out", "graded", true), QDir::homePath());
    EXPECT_EQ(openedFor(output, "out", "graded", false), root.filePath("out/graded"));

    // The videos dialog still remembers clips at this point, so removing that folder brings it
    // back to home.
    ASSERT_TRUE(QDir(root.filePath("clips")).removeRecursively());
    EXPECT_EQ(openedFor(videosRequest(), "luts", "look.cube", false), QDir::homePath());
    QDir::setCurrent(before);
}

} // namespace
