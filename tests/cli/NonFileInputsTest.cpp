/*
 * Gives named pipes and a folder to the probe, still, grade and convert commands, as input, look
 * or watermark, and expects a prompt refusal. A table holds the command lines with the path that
 * each message must name, and one loop runs them. At the end the output places are checked to be
 * empty.
 */
#include "CliRunner.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// A pipe or a folder where a file is expected: reading a pipe would wait for a writer for ever. Every
// command refuses it at once with the same words.
TEST(NonFileInputs, EveryCommandRefusesAPipeOrFolderAtOnce) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto path = [&dir](const QString& name) { return dir.filePath(name); };
    // Nothing ever opens these pipes for writing, so an ordinary blocking open for reading would
    // hang. The extensions let them pass by name as a clip, an image and a look.
    for (const char* name : {"pipe.mp4", "pipe.png", "pipe.cube"}) {
        ASSERT_EQ(::mkfifo(QFile::encodeName(path(name)).constData(), 0600), 0) << name;
    }
    ASSERT_TRUE(QDir().mkpath(path("folder.mp4")));
    const QString clip = testsupport::makeClip(path("clip.mp4"));
    ASSERT_FALSE(clip.isEmpty());
    QImage image(8, 8, QImage::Format_RGBA8888);
    image.fill(Qt::gray);
    ASSERT_TRUE(image.save(path("in.png")));

    struct Case {
        QStringList arguments;
        QString refused; // what the message names
    };
    const QString out = path("out");
    // An empty second member marks the probe cases, which report the error as JSON on standard
    // output and not as text on standard error.
    const QList<Case> cases = {
        {{"probe", path("pipe.mp4")}, ""},
        {{"probe", path("folder.mp4")}, ""},
        {{"still", path("pipe.mp4"), "--at", "0", "--output", path("x.png")}, path("pipe.mp4")},
        {{"still", clip, "--at", "0", "--output", path("x.png"), "--lut", path("pipe.cube")},
         path("pipe.cube")},
        {{"grade", path("pipe.png"), "--output", path("x.png")}, path("pipe.png")},
        {{"grade", path("in.png"), "--output", path("x.png"), "--lut", path("pipe.cube")}, path("pipe.cube")},
        {{"convert", "--output", out, path("pipe.mp4")}, path("pipe.mp4")},
        {{"convert", "--output", out, "--lut", path("pipe.cube"), clip}, path("pipe.cube")},
        {{"convert", "--output", out, "--watermark", path("pipe.png"), clip}, path("pipe.png")},
    };
    for (const Case& c : cases) {
        // The time limit turns a command that hangs into a failed check of run.finished, so the
        // test itself cannot wait for ever.
        const CliRun run = runCli(c.arguments, 20000);
        const std::string where = c.arguments.join(u' ').toStdString();
        ASSERT_TRUE(run.finished) << where;
        EXPECT_EQ(run.exitCode, 1) << where;
        if (c.refused.isEmpty()) {
            EXPECT_EQ(run.out, QStringLiteral("{\"schema\":1,\"file\":\"") + c.arguments.at(1) +
                                   QStringLiteral("\",\"error\":\"Not a file.\"}\n"))
                << where;
        } else {
            EXPECT_TRUE(run.err.contains(c.refused + QStringLiteral(": Not a file.")))
                << where << run.err.toStdString();
        }
    }
    EXPECT_FALSE(QFileInfo::exists(path("x.png")));
    // isEmpty() also holds for a folder that does not exist, so it makes no difference whether
    // convert created it before refusing.
    EXPECT_TRUE(QDir(out).isEmpty());
}

} // namespace
