#include "Views/FileDialogChooser.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

QFileDialog* openDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog != nullptr && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

// Answers the next file dialog that opens: selects the given names in its folder and accepts, or rejects.
// It looks again every 20 ms until the dialog is up.
void answerNextDialog(const QString& folder, const QStringList& names, bool accept) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [=] {
        QFileDialog* dialog = openDialog();
        if (dialog == nullptr) {
            return;
        }
        poll->deleteLater();
        poll->stop();
        dialog->setDirectory(folder);
        QStringList quoted;
        for (const QString& name : names) {
            quoted << QLatin1Char('"') + name + QLatin1Char('"');
        }
        // What a user types into the name field.
        if (auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            field->setText(quoted.join(QLatin1Char(' ')));
        }
        if (accept) {
            static_cast<QDialog*>(dialog)->accept();
        } else {
            dialog->reject();
        }
    });
    poll->start(20);
}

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

    answerNextDialog(dir.path(), {QStringLiteral("a.mp4")}, true);
    const QList<QUrl> chosen = chooser.choose(videosRequest());
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.first().toLocalFile(), dir.filePath("a.mp4"));

    answerNextDialog(dir.path(), {QStringLiteral("b.mp4")}, false);
    EXPECT_TRUE(chooser.choose(videosRequest()).isEmpty());
}

} // namespace
