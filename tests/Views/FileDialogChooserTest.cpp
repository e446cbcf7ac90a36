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

    answerNextFileDialog(dir.path(), {QStringLiteral("b.mp4")}, false);
    EXPECT_TRUE(chooser.choose(videosRequest()).isEmpty());
}

} // namespace
