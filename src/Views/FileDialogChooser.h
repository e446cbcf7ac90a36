#pragma once

#include "App/FileChooser.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QFileDialog;

// Answers the model's file and folder requests with QFileDialog, as a modal dialog over the given window.
class FileDialogChooser : public FileChooser {
public:
    explicit FileDialogChooser(QWidget* window = nullptr);

    QList<QUrl> choose(const FileChooserRequest& request) override;

    // The dialog as it is set up for a request, before it is shown (the tests inspect and answer it).
    static void configure(QFileDialog& dialog, const FileChooserRequest& request);

private:
    QPointer<QWidget> window_;
};
