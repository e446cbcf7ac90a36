/*
 * Holds back the closing of the window while an export run exists. allowClose() answers at once
 * when nothing runs; otherwise it asks, or goes straight to stopAndClose(), which cancels the run
 * and waits for its end. Either that end or the deadline sets mayClose_ and closes the window
 * again, and the next allowClose() then says yes.
 */
#include "Views/QuitGuard.h"

#include "App/ExportController.h"

#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

QuitGuard::QuitGuard(ExportController& exporter, QWidget& window)
    : QObject(&window)
    , exporter_(exporter)
    , window_(window) {
    deadline_.setSingleShot(true);
    deadline_.setInterval(10000);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        // Set before close(), so that allowClose() lets it through even though the run still
        // exists.
        mayClose_ = true;
        window_.close();
    });
    connect(&exporter_, &ExportController::conversionRunFinished, this, [this] {
        // A run that ends by itself, with no quit under way, leaves the window open.
        if (stopping_) {
            closeWhenStopped();
        }
    });
}

bool QuitGuard::allowClose() {
    if (mayClose_) {
        return true;
    }
    if (stopping_) {
        return false;
    }
    if (!exporter_.isConverting()) {
        if (!exporter_.hasExportRun()) {
            return true;
        }
        // Stopped a moment ago and still removing its files: wait for that without a question.
        stopAndClose();
        return false;
    }
    if (question_) {
        question_->raise();
        return false;
    }
    question_ = new QMessageBox(QMessageBox::Question, tr("Quit Loomcut"),
                                tr("Stop the conversion and quit?"), QMessageBox::NoButton, &window_);
    question_->setInformativeText(tr("The clips being converted now are not kept."));
    QPushButton* stop = question_->addButton(tr("&Stop and Quit"), QMessageBox::AcceptRole);
    QPushButton* cancel = question_->addButton(QMessageBox::Cancel);
    question_->setDefaultButton(cancel);
    question_->setEscapeButton(cancel);
    // The box deletes itself, which resets the QPointer, so a later attempt to close can ask anew.
    question_->setAttribute(Qt::WA_DeleteOnClose);
    question_->setWindowModality(Qt::WindowModal);
    connect(question_, &QMessageBox::finished, this, [this, stop] {
        if (question_ && question_->clickedButton() == stop) {
            stopAndClose();
        }
    });
    question_->open();
    return false;
}

void QuitGuard::stopAndClose() {
    if (question_) {
        question_->close();
    }
    // Set before cancel(), so that a run ending inside that call already counts as stopped for
    // quitting.
    stopping_ = true;
    if (exporter_.isConverting()) {
        exporter_.cancel();
    }
    deadline_.start();
    // Covers a run that is already gone: no signal would follow, so the window closes here.
    closeWhenStopped();
}

void QuitGuard::closeWhenStopped() {
    if (exporter_.hasExportRun()) {
        return; // conversionRunFinished comes back here
    }
    deadline_.stop();
    mayClose_ = true;
    window_.close();
}
