#pragma once

#include "App/AppModel.h"
#include "App/ExportController.h"
#include "Engine/FFmpegService.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// Answers the model's file choosers with prepared answers, one per question, and keeps the questions.
class AnsweringChooser : public FileChooser {
public:
    QList<QList<QUrl>> answers;
    QList<FileChooserRequest> requests;

    QList<QUrl> choose(const FileChooserRequest& request) override {
        requests << request;
        return answers.isEmpty() ? QList<QUrl>() : answers.takeFirst();
    }
};

// A model with its working folder and output folder in a fresh temporary folder, exporting H.264 at the
// smallest quality (fast here), and helpers to make clips and wait for its background work.
class AppModelTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString sourcePath(const QString& name) const {
        return QDir(root.path()).filePath(QStringLiteral("src/") + name);
    }
    QString outputDir() const { return QDir(root.path()).filePath(QStringLiteral("out")); }
    QString workspaceDir() const { return QDir(root.path()).filePath(QStringLiteral("work")); }

    // A generated clip copied to src/<name>; clips of the same spec are generated once per test binary.
    QString clip(const QString& name, const testsupport::ClipSpec& spec = {});
    // A file with the given bytes at src/<name>.
    QString file(const QString& name, const QByteArray& bytes);
    // A PNG of the given size (opaque white on transparent) at src/<name>.
    QString png(const QString& name, int width, int height);

    // Adds the files and waits until every probe pass has finished.
    void addAndProbe(const QStringList& paths);
    // Makes the file the LUT or the watermark and waits until it has been read (taken or refused).
    bool chooseLUT(const QString& path);
    bool chooseWatermark(const QString& path);
    // Starts a run and waits for it to end; false when it did not start or did not end in time.
    bool convert(int timeoutMs = 120000);
    bool waitForRunEnd(int timeoutMs = 120000);

    // Every entry of the output folder, hidden ones included.
    QStringList outputEntries() const;
    QList<ClipStatus> statuses() const;

    QTemporaryDir root;
    // The model's preview players; no test listens, so no sound device is opened. Set before SetUp.
    ClipPreviewPlayer::MpvOptions playerOptions{{"ao", "null"}};
    std::unique_ptr<AppModel> model;
    AnsweringChooser chooser;
    int runsFinished = 0;
};

QList<QUrl> urlsOf(const QStringList& paths);

inline void PrintTo(ClipStatus status, std::ostream* os) {
    static const char* const names[] = {"ready", "converting", "done", "failed"};
    *os << names[int(status)];
}
