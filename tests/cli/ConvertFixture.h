#pragma once

#include "CliRunner.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Fast settings for tiny clips: the software H.264 encoder at the smallest preset.
inline const QStringList fast = {"--codec", "h264", "--quality", "small"};

// The JSON objects of --json or a manifest, one a line.
inline QList<QJsonObject> jsonLines(const QString& text) {
    QList<QJsonObject> objects;
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
        objects << QJsonDocument::fromJson(line.toUtf8()).object();
    }
    return objects;
}

class ConvertFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path(const QString& name) const { return dir.filePath(name); }

    QString clip(const QString& name, const testsupport::ClipSpec& spec = {}) {
        const QString made = testsupport::makeClip(path(name), spec);
        EXPECT_FALSE(made.isEmpty()) << name.toStdString();
        return made;
    }

    static QStringList filesIn(const QString& folder) {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    static QJsonObject probe(const QString& file) {
        const CliRun run = runCli({"probe", file});
        return QJsonDocument::fromJson(run.out.toUtf8()).object();
    }

    // The decoded frames of a file, one checksum per frame: equal when the pictures are equal.
    static QString frameChecksums(const QString& file) {
        return testsupport::runTool(QStringLiteral("ffmpeg"), {"-nostdin", "-loglevel", "error", "-i", file,
                                                               "-map", "0:v", "-f", "framemd5", "-"})
            .value_or(QStringLiteral("failed"))
            .split(u'\n')
            .filter(QRegularExpression(QStringLiteral("^[0-9]")))
            .join(u'\n');
    }

    QTemporaryDir dir;
};
