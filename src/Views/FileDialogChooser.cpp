#include "FileDialogChooser.h"

#include <QFileDialog>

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

QList<QUrl> FileDialogChooser::choose(const FileChooserRequest& request) {
    QFileDialog dialog(window_);
    configure(dialog, request);
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    return dialog.selectedUrls();
}
