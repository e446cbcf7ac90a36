#pragma once

#include "App/FileChooser.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

class QFileDialog;

// Answers the model's file and folder requests with QFileDialog, as a modal dialog over the given window.
// Each kind of dialog opens in the folder where it was last answered (for this session), not wherever the
// program was started.
class FileDialogChooser : public FileChooser {
public:
    explicit FileDialogChooser(QWidget* window = nullptr);

    QList<QUrl> choose(const FileChooserRequest& request) override;

    // The dialog as it is set up for a request, before it is shown (the tests inspect and answer it).
    static void configure(QFileDialog& dialog, const FileChooserRequest& request);
    // Where a dialog for the purpose opens: the folder of its last answer, else the home folder. A folder
    // dialog opens in the folder it last chose.
    QString startFolder(FileChooserRequest::Purpose purpose) const;
    // The last answers' folders, by purpose: kept between starts by the window's settings.
    const QHash<FileChooserRequest::Purpose, QString>& lastFolders() const { return lastFolders_; }
    void setLastFolders(QHash<FileChooserRequest::Purpose, QString> folders) {
        lastFolders_ = std::move(folders);
    }

private:
    QPointer<QWidget> window_;
    QHash<FileChooserRequest::Purpose, QString> lastFolders_;
};
