/*
 * Runs one modal file dialog per request and remembers, by purpose, the folder of the last
 * accepted answer. The dialog is set up by configure, opened at startFolder and, once answered,
 * its folder is recorded, so the next request with that purpose starts there.
 */
#include "FileDialogChooser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

FileDialogChooser::FileDialogChooser(QWidget* window)
    : window_(window) {}

void FileDialogChooser::configure(QFileDialog& dialog, const FileChooserRequest& request) {
    dialog.setWindowTitle(request.message);
    if (!request.prompt.isEmpty()) {
        dialog.setLabelText(QFileDialog::Accept, request.prompt);
    }
    if (request.kind == FileChooserRequest::Kind::folder) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        // Qt's own dialog always offers a new folder; only a request that allows it keeps the button.
        dialog.setOption(QFileDialog::ReadOnly, !request.canCreateDirectories);
    } else {
        dialog.setFileMode(request.allowsMultiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        dialog.setNameFilters(request.nameFilters);
    }
}

QString FileDialogChooser::startFolder(FileChooserRequest::Purpose purpose) const {
    // A folder removed since it was used would open the dialog nowhere in particular.
    const QString last = lastFolders_.value(purpose);
    // A purpose not answered yet has an empty entry and falls back to the home folder.
    return !last.isEmpty() && QFileInfo(last).isDir() ? last : QDir::homePath();
}

QList<QUrl> FileDialogChooser::choose(const FileChooserRequest& request) {
    QFileDialog dialog(window_);
    configure(dialog, request);
    dialog.setDirectory(startFolder(request.purpose));
    // A cancelled dialog returns an empty list and leaves the remembered folder as it was.
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    const QList<QUrl> chosen = dialog.selectedUrls();
    if (!chosen.isEmpty() && chosen.first().isLocalFile()) {
        const QFileInfo first(chosen.first().toLocalFile());
        // A chosen folder is remembered itself, a file by its parent: /a/b/clip.mov stores /a/b.
        // Of several files the first decides.
        lastFolders_.insert(request.purpose, request.kind == FileChooserRequest::Kind::folder
                                                 ? first.absoluteFilePath()
                                                 : first.absolutePath());
    }
    return chosen;
}
