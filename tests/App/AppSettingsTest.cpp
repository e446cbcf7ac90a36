#include "App/AppSettings.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The settings lines the store logs, counted while a test runs.
QStringList loggedLines;
QtMessageHandler previousHandler = nullptr;

void countSettingsLines(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (context.category != nullptr && QByteArray(context.category) == "loomcut.settings") {
        loggedLines << message;
        return;
    }
    previousHandler(type, context, message);
}

class AppSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        loggedLines.clear();
        previousHandler = qInstallMessageHandler(countSettingsLines);
        QLoggingCategory::setFilterRules(QStringLiteral("loomcut.settings.info=true"));
    }
    void TearDown() override {
        qInstallMessageHandler(previousHandler);
        QLoggingCategory::setFilterRules({});
    }

    QString path(const QString& name) const { return QDir(root.path()).filePath(name); }
    QString touch(const QString& name) const {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        return file.fileName();
    }
    QString folder(const QString& name) const {
        QDir(root.path()).mkpath(name);
        return path(name);
    }

    QTemporaryDir root;
};

// Everything kept comes back as it was written, and the folder holds the settings file alone afterwards
// (no staging copy is left beside it).
TEST_F(AppSettingsTest, WhatIsSavedIsLoadedBack) {
    SavedSettings saved;
    saved.windowGeometry = QRect(40, 60, 1500, 950);
    saved.windowMaximized = true;
    saved.splitterSizes = {300, 800, 380};
    saved.encode.codec = VideoCodec::h264;
    saved.encode.quality = QualityPreset::small;
    saved.encode.jobs = 3;
    saved.encode.removeAudio = true;
    saved.encode.keepHdr = true;
    saved.encode.keepGoing = true;
    saved.lut = touch("Warm look.cube");
    saved.outputFolder = folder("Graded clips");
    saved.watermark = touch("badge.png");
    saved.watermarkX = 0.1;
    saved.watermarkY = 0.2;
    saved.watermarkWidth = 0.3;
    saved.watermarkOpacity = 0.4;
    saved.dialogFolders = {{FileChooserRequest::Purpose::clips, folder("Shoot")},
                           {FileChooserRequest::Purpose::outputFolder, folder("Graded clips")}};
    saved.recentLUTs = {*saved.lut, touch("b.cube"), touch("c.3dl")};

    const AppSettings store(path("config/Loomcut/Loomcut.conf"));
    ASSERT_TRUE(store.save(saved));
    EXPECT_EQ(store.load(), saved);
    EXPECT_EQ(QDir(path("config/Loomcut")).entryList(QDir::Files | QDir::Hidden),
              QStringList{"Loomcut.conf"});

    // Saving again replaces the file whole; a second store on the same file reads the same.
    saved.encode.codec = VideoCodec::hevc;
    ASSERT_TRUE(store.save(saved));
    EXPECT_EQ(AppSettings(store.file()).load(), saved);
}

// A file written by hand, without the format line, is read; what it says that this program does not keep
// itself (the preview's path) survives every save.
TEST_F(AppSettingsTest, AHandWrittenFileIsReadAndItsOtherKeysAreKept) {
    QFile hand(path("Loomcut.conf"));
    ASSERT_TRUE(hand.open(QIODevice::WriteOnly));
    hand.write("[preview]\npath=cpu\n[export]\ncodec=H.264\n");
    hand.close();
    const AppSettings store(hand.fileName());
    SavedSettings loaded = store.load();
    EXPECT_TRUE(loggedLines.isEmpty()) << loggedLines.join(" / ").toStdString();
    EXPECT_EQ(loaded.encode.codec, VideoCodec::h264);
    loaded.encode.quality = QualityPreset::small;
    ASSERT_TRUE(store.save(loaded));
    ASSERT_TRUE(store.save(store.load()));
    EXPECT_EQ(store.load(), loaded);
    EXPECT_EQ(QSettings(hand.fileName(), QSettings::IniFormat).value("preview/path").toString(), "cpu");
}

// A LUT, watermark or folder that has gone since is dropped on its own; the rest of the file still counts.
TEST_F(AppSettingsTest, ValuesThatNoLongerHoldAreLeftAtTheirDefaults) {
    SavedSettings saved;
    saved.lut = touch("gone.cube");
    saved.watermark = touch("gone.png");
    saved.outputFolder = folder("gone");
    const QString kept = touch("kept.cube");
    saved.recentLUTs = {*saved.lut, kept};
    saved.dialogFolders = {{FileChooserRequest::Purpose::lut, path("gone")}};
    saved.encode.quality = QualityPreset::balanced;
    const AppSettings store(path("Loomcut.conf"));
    ASSERT_TRUE(store.save(saved));
    QFile::remove(*saved.lut);
    QFile::remove(*saved.watermark);
    QDir(path("gone")).removeRecursively();

    const SavedSettings loaded = store.load();
    EXPECT_FALSE(loaded.lut);
    EXPECT_FALSE(loaded.watermark);
    EXPECT_FALSE(loaded.outputFolder);
    EXPECT_TRUE(loaded.dialogFolders.isEmpty());
    EXPECT_EQ(loaded.recentLUTs, QStringList{kept});
    EXPECT_EQ(loaded.encode.quality, QualityPreset::balanced);
}

// A file that is missing, is not ours, or cannot be read as settings starts clean with one log line, and is
// not touched until the next save replaces it.
TEST_F(AppSettingsTest, AMissingOrBrokenFileStartsCleanWithOneLogLine) {
    struct Case {
        const char* name;
        QByteArray bytes; // empty: no file at all
        bool folder = false;
    };
    const Case cases[] = {
        {"missing", {}},
        {"garbage", QByteArray("\x00\xff\x13[[[\n=\n\x01\x02", 12)},
        {"another program's settings", "[General]\ncodec=h264\n"},
        {"a later format", "[General]\nformat=7\n[export]\ncodec=h264\n"},
        {"a folder", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loggedLines.clear();
        const QString file = path(QString::fromLatin1(c.name) + ".conf");
        if (c.folder) {
            QDir().mkpath(file);
        } else if (!c.bytes.isEmpty()) {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(c.bytes);
        }
        const SavedSettings loaded = AppSettings(file).load();
        EXPECT_EQ(loaded, SavedSettings{});
        EXPECT_EQ(loggedLines.size(), 1) << loggedLines.join(" / ").toStdString();
        if (!c.bytes.isEmpty()) {
            QFile in(file);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            EXPECT_EQ(in.readAll(), c.bytes);
            // The next save writes good settings in its place.
            SavedSettings next;
            next.encode.codec = VideoCodec::h264;
            ASSERT_TRUE(AppSettings(file).save(next));
            EXPECT_EQ(AppSettings(file).load(), next);
        }
    }
}

TEST_F(AppSettingsTest, ARecentLUTGoesToTheFrontOnceAndTheListKeepsFive) {
    const QStringList five = {"e", "d", "c", "b", "a"};
    EXPECT_EQ(AppSettings::withRecent({}, "a"), QStringList{"a"});
    EXPECT_EQ(AppSettings::withRecent(five, "c"), (QStringList{"c", "e", "d", "b", "a"}));
    EXPECT_EQ(AppSettings::withRecent(five, "f"), (QStringList{"f", "e", "d", "c", "b"}));
}

} // namespace
