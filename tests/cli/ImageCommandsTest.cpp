/*
 * Runs the grade and still commands through runCli on small pictures and clips made on the spot,
 * then judges them by exit code, error text and the files they write. The helpers come first: cube
 * writers supply LUTs with a known effect, gradient supplies a picture, and loaded with
 * maxDifference compare two pictures byte by byte in one common pixel format. The fixture gives
 * each test its own temporary folder, so inputs, LUTs and outputs lie side by side and a test can
 * count the files to find leftovers.
 */
#include "CliRunner.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

// A .cube of edge n whose entries are f(r, g, b), red varying fastest.
QString writeCube(const QString& path, int n,
                  const std::function<QVector<double>(double, double, double)>& f) {
    // n must be at least 2, because the grid position is divided by n - 1. With n = 17, step 8
    // gives 8 / 16 = 0.5, and the last step gives exactly 1.
    QString text = QStringLiteral("LUT_3D_SIZE %1\n").arg(n);
    for (int b = 0; b < n; ++b) {
        for (int g = 0; g < n; ++g) {
            for (int r = 0; r < n; ++r) {
                const auto v = f(r / double(n - 1), g / double(n - 1), b / double(n - 1));
                text += QString::asprintf("%.9f %.9f %.9f\n", v[0], v[1], v[2]);
            }
        }
    }
    // The file is flushed and closed when it goes out of scope at the return, so a caller can put
    // this call straight into a command's argument list and the command finds the whole LUT.
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    return path;
}

// With 17 entries an edge the grid values are sixteenths, such as 0.0625, which nine decimals
// print without rounding. The LUT therefore adds no error of its own.
QString identityCube(const QString& path) {
    return writeCube(path, 17, [](double r, double g, double b) { return QVector<double>{r, g, b}; });
}

// Two entries an edge are enough: inversion is a straight line, so interpolating between the eight
// corners gives 1 - v everywhere in between.
QString invertingCube(const QString& path) {
    return writeCube(path, 2, [](double r, double g, double b) {
        return QVector<double>{1 - r, 1 - g, 1 - b};
    });
}

// Every 8-bit value in every channel, and partly transparent pixels.
QImage gradient() {
    // The 64 x 48 pixels number i from 0 to 3071, twelve full rounds of 256. The factors 7 and 13
    // are odd, so green and blue also pass through all 256 values in each round, in a different
    // order from red.
    QImage image(64, 48, QImage::Format_RGBA8888);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int i = y * image.width() + x;
            // The top eight rows run from alpha 128 at the left to 191 at the right; the rest is
            // opaque.
            image.setPixelColor(x, y,
                                QColor(i % 256, (i * 7) % 256, (i * 13 + 5) % 256, y < 8 ? 128 + x : 255));
        }
    }
    return image;
}

// Bringing files to RGBA8888 is what lets maxDifference compare raw bytes, whatever format the
// decoder chose. A file that can't be read comes back as a null image of size 0 x 0.
QImage loaded(const QString& path) {
    return QImage(path).convertToFormat(QImage::Format_RGBA8888);
}

// The largest difference of any channel of any pixel; -1 when the sizes differ.
int maxDifference(
    const QImage& a, const QImage& b, const std::function<int(int)>& expected = [](int v) { return v; }) {
    // Rows are read from both images with a's width and height, so the sizes must match before the
    // loops start.
    if (a.size() != b.size()) {
        return -1;
    }
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* ra = a.constScanLine(y);
        const uchar* rb = b.constScanLine(y);
        // Both images must be RGBA8888: the loop counts bytes, four to a pixel, and takes every
        // fourth one as alpha.
        for (int x = 0; x < a.width() * 4; ++x) {
            // expected maps a's colour bytes to what b should hold, while alpha must come through
            // unchanged. With doubling, 60 in a wants 120 in b, so a stored 119 counts as a
            // difference of 1.
            const int want = (x % 4 == 3) ? ra[x] : expected(ra[x]);
            worst = std::max(worst, std::abs(want - int(rb[x])));
        }
    }
    return worst;
}

class ImageCommands : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without a
    // folder.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(ImageCommands, GradeWithIdentityLUTAndNeutralValuesGivesBackTheInputPixels) {
    const QImage source = gradient();
    ASSERT_TRUE(source.save(path("in.png")));
    // JPEG has no alpha channel, so the picture is flattened to RGB first. The comparison below
    // starts from the decoded JPEG and not from gradient, which keeps JPEG's own loss out of the
    // result.
    ASSERT_TRUE(source.convertToFormat(QImage::Format_RGB888).save(path("in.jpg"), "JPEG", 90));
    const QString lut = identityCube(path("identity.cube"));

    struct Case {
        QString input;
        QStringList extra;
    };
    const QList<Case> cases = {
        {path("in.png"), {"--lut", lut}},
        {path("in.png"),
         {"--lut", lut, "--exposure", "0", "--contrast", "1", "--saturation", "1", "--temperature", "0"}},
        {path("in.png"), {}},
        {path("in.jpg"), {"--lut", lut}},
    };
    for (const Case& c : cases) {
        const QString out = path("out.png");
        // The cases share one output name. Removing it keeps the next run from being refused over
        // an existing file, and keeps an earlier result from being taken for the new one.
        QFile::remove(out);
        const CliRun run = runCli(QStringList{"grade", c.input, "--output", out} + c.extra);
        const std::string where = (c.input + u' ' + c.extra.join(u' ')).toStdString();
        ASSERT_EQ(run.exitCode, 0) << where << run.err.toStdString();
        EXPECT_EQ(maxDifference(loaded(c.input), loaded(out)), 0) << where;
    }
}

TEST_F(ImageCommands, GradeAppliesTheGradeMathsAndTheLUT) {
    QImage source(4, 1, QImage::Format_RGBA8888);
    source.setPixelColor(0, 0, QColor(60, 60, 60));
    source.setPixelColor(1, 0, QColor(100, 20, 0));
    source.setPixelColor(2, 0, QColor(200, 200, 200));
    source.setPixelColor(3, 0, QColor(0, 0, 0, 10));
    ASSERT_TRUE(source.save(path("in.png")));

    // One stop up doubles every stored value (clamped at white); alpha stays.
    ASSERT_EQ(runCli({"grade", path("in.png"), "--output", path("bright.png"), "--exposure", "1"}).exitCode,
              0);
    // For example 60 becomes 120, 100 becomes 200, and 200 would become 400 but stops at 255. The
    // last pixel stays black with its alpha of 10. No rounding difference is allowed here.
    EXPECT_EQ(maxDifference(source, loaded(path("bright.png")), [](int v) { return std::min(255, v * 2); }),
              0);

    // An inverting LUT inverts.
    ASSERT_EQ(runCli({"grade", path("in.png"), "--output", path("inverted.png"), "--lut",
                      invertingCube(path("invert.cube"))})
                  .exitCode,
              0);
    // 60 becomes 195 and 0 becomes 255; one level of rounding is accepted on the way through the
    // LUT.
    EXPECT_LE(maxDifference(source, loaded(path("inverted.png")), [](int v) { return 255 - v; }), 1);

    // The formats read through OpenColorIO grade too: one look exported as .3dl and as .cube grades alike.
    for (const char* twin : {"Presetpro-Cinematic.3dl", "Presetpro-Cinematic.cube"}) {
        // The .png is added after the full LUT name, so the twins write to two different files and
        // can be compared afterwards.
        ASSERT_EQ(runCli({"grade", path("in.png"), "--output", path(twin) + ".png", "--lut",
                          testsupport::testdataPath(QStringLiteral("luts/") + twin)})
                      .exitCode,
                  0)
            << twin;
    }
    const QImage fromMesh = loaded(path("Presetpro-Cinematic.3dl.png"));
    EXPECT_LE(maxDifference(fromMesh, loaded(path("Presetpro-Cinematic.cube.png"))), 3);
    // Without this check the twins would also agree if neither LUT had been applied at all.
    EXPECT_GT(maxDifference(source, fromMesh), 10) << "the look changes the picture";
}

TEST_F(ImageCommands, BadInputsFailWithAMessageAndLeaveTheOutputAlone) {
    ASSERT_TRUE(gradient().save(path("in.png")));
    QFile bad(path("bad.cube"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("this is not a LUT\n");
    bad.close();
    // The same text under both extensions shows that each LUT format reports bad content; the .3dl
    // message is checked separately below.
    ASSERT_TRUE(QFile::copy(path("bad.cube"), path("bad.3dl")));
    QFile garbage(path("garbage.png"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a picture");
    garbage.close();
    // A file already under the output name must survive every failure whole, even one it was allowed to
    // be replaced by.
    QFile existing(path("out.png"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep me");
    // Closing writes the buffered bytes to disk before the commands run and the file is compared.
    existing.close();

    const QList<QStringList> cases = {
        {"grade", path("in.png"), "--output", path("out.png"), "--lut", path("bad.cube")},
        {"grade", path("in.png"), "--output", path("out.png"), "--lut", path("missing.cube")},
        {"grade", path("in.png"), "--output", path("out.png"), "--lut", path("bad.3dl")},
        {"grade", path("missing.png"), "--output", path("out.png")},
        {"grade", path("garbage.png"), "--output", path("out.png")},
        {"grade", path("in.png"), "--output", path("no/such/folder/out.png")},
        {"still", path("missing.mp4"), "--at", "0", "--output", path("out.png")},
    };
    for (const QStringList& arguments : cases) {
        // With --overwrite given, the existing out.png can't be the reason for the failure, so
        // each case has to fail on its own bad input or folder.
        const CliRun run = runCli(arguments + QStringList{"--overwrite"});
        const std::string where = arguments.join(u' ').toStdString();
        EXPECT_EQ(run.exitCode, 1) << where;
        EXPECT_EQ(run.errLines().size(), 1) << where << run.err.toStdString();
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("loomcut-cli: "))) << where;
        QFile check(path("out.png"));
        ASSERT_TRUE(check.open(QIODevice::ReadOnly)) << where;
        EXPECT_EQ(check.readAll(), QByteArray("keep me")) << where;
    }
    // These reruns leave out --overwrite while out.png exists, and the message must still be about
    // the LUT.
    EXPECT_TRUE(runCli(cases[0]).err.contains(QStringLiteral("bad.cube")));
    EXPECT_TRUE(runCli(cases[2]).err.contains(QStringLiteral("Lustre/Flame .3dl")));
    // The five are in.png, bad.cube, bad.3dl, garbage.png and out.png. Hidden files are counted
    // too, so a temporary file with a leading dot would show.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 5)
        << "a leftover beside the output";
}

TEST_F(ImageCommands, StillIsTheGradedPreviewFrameAtTheTimeAndWidth) {
    const QString clip = testsupport::makeClip(path("clip.mp4"));
    ASSERT_FALSE(clip.isEmpty());

    // The ungraded still is the reference for the graded ones below. Taking them at the same time
    // and width leaves the grade as the one difference.
    const CliRun plain =
        runCli({"still", clip, "--at", "0.5", "--width", "160", "--output", path("plain.png")});
    ASSERT_EQ(plain.exitCode, 0) << plain.err.toStdString();
    const QImage ungraded = loaded(path("plain.png"));
    EXPECT_EQ(ungraded.size(), QSize(160, 90));

    const CliRun inverted = runCli({"still", clip, "--at", "0.5", "--width", "160", "--output",
                                    path("inv.png"), "--lut", invertingCube(path("invert.cube"))});
    ASSERT_EQ(inverted.exitCode, 0) << inverted.err.toStdString();
    EXPECT_LE(maxDifference(ungraded, loaded(path("inv.png")), [](int v) { return 255 - v; }), 1);

    // A look read through OpenColorIO grades the still as its .cube twin does.
    for (const char* twin : {"Presetpro-Cinematic.3dl", "Presetpro-Cinematic.cube"}) {
        const CliRun looked =
            runCli({"still", clip, "--at", "0.5", "--width", "160", "--output", path(twin) + ".png", "--lut",
                    testsupport::testdataPath(QStringLiteral("luts/") + twin)});
        ASSERT_EQ(looked.exitCode, 0) << twin << looked.err.toStdString();
    }
    const QImage fromMesh = loaded(path("Presetpro-Cinematic.3dl.png"));
    EXPECT_LE(maxDifference(fromMesh, loaded(path("Presetpro-Cinematic.cube.png"))), 3);
    EXPECT_GT(maxDifference(ungraded, fromMesh), 10) << "the look changes the still";

    // The default width is the preview's 1280.
    ASSERT_EQ(runCli({"still", clip, "--at", "0", "--output", path("wide.png")}).exitCode, 0);
    EXPECT_EQ(QImage(path("wide.png")).size(), QSize(1280, 720));

    // Past the end there is no frame: the clip's length is told, and no file is written. A huge time is
    // not spelled out digit by digit.
    for (const QString& at : {QStringLiteral("30"), QStringLiteral("1"), QStringLiteral("1e308")}) {
        // The clip lasts 1.00 s, and a time of exactly 1 already counts as past the end.
        const CliRun late = runCli({"still", clip, "--at", at, "--output", path("late.png")});
        EXPECT_EQ(late.exitCode, 1) << at.toStdString();
        EXPECT_TRUE(late.err.contains(QStringLiteral("past its end (1.00 s)"))) << late.err.toStdString();
        // Written out in full, 1e308 has 309 digits and would break this limit by itself.
        EXPECT_LT(late.err.size(), 200) << late.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(path("late.png")));
    }
}

// The extension names the format: PNG for .png, JPEG for .jpg and .jpeg, whatever the letter case.
TEST_F(ImageCommands, StillAndGradeWriteTheFormatTheOutputNameSays) {
    const QString clip = testsupport::makeClip(path("clip.mp4"));
    ASSERT_FALSE(clip.isEmpty());
    // Smooth, so that JPEG keeps it close.
    QImage smooth(64, 48, QImage::Format_RGBA8888);
    // The largest values are 63 * 4 = 252 and 47 * 5 = 235, so the ramps never leave the 8-bit
    // range.
    for (int y = 0; y < smooth.height(); ++y) {
        for (int x = 0; x < smooth.width(); ++x) {
            smooth.setPixelColor(x, y, QColor(x * 4, y * 5, 128));
        }
    }
    ASSERT_TRUE(smooth.save(path("in.png")));
    struct Case {
        QStringList arguments;
        QString output;
        QByteArray magic;
    };
    // These are the opening bytes of the two formats, so the content is checked and not just the
    // name. The hex escape ends before the P, which is no hex digit.
    const QByteArray png("\x89PNG");
    const QByteArray jpeg("\xff\xd8\xff");
    const QList<Case> cases = {
        {{"still", clip, "--at", "0.5", "--width", "160"}, "s.png", png},
        {{"still", clip, "--at", "0.5", "--width", "160"}, "s.jpg", jpeg},
        {{"still", clip, "--at", "0.5", "--width", "160", "--exposure", "0.5"}, "s.JPEG", jpeg},
        {{"grade", path("in.png"), "--exposure", "0.5"}, "g.png", png},
        {{"grade", path("in.png"), "--exposure", "0.5"}, "g.jpeg", jpeg},
    };
    for (const Case& c : cases) {
        const CliRun run = runCli(c.arguments + QStringList{"--output", path(c.output)});
        ASSERT_EQ(run.exitCode, 0) << c.output.toStdString() << run.err.toStdString();
        QFile file(path(c.output));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.read(c.magic.size()) == c.magic) << c.output.toStdString();
    }
    // The JPEG holds the same graded picture as the PNG, within what JPEG loses.
    const QImage fromPNG = loaded(path("g.png"));
    const QImage fromJPEG = loaded(path("g.jpeg"));
    // The loops below use one image's coordinates on both, so a size mismatch has to end the test
    // here.
    ASSERT_EQ(fromPNG.size(), fromJPEG.size());
    double total = 0;
    for (int y = 0; y < fromPNG.height(); ++y) {
        for (int x = 0; x < fromPNG.width(); ++x) {
            const QColor a = fromPNG.pixelColor(x, y);
            const QColor b = fromJPEG.pixelColor(x, y);
            total +=
                std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
        }
    }
    // This is the mean over 64 * 48 * 3 = 9216 colour samples. A mean is used because JPEG may
    // push single pixels further off than the picture as a whole.
    EXPECT_LT(total / (fromPNG.width() * fromPNG.height() * 3), 3.0);
}

// A file already at the output is replaced only when asked, and an input never, even when asked; what is
// written appears whole, and nothing of it is left beside the output.
TEST_F(ImageCommands, StillAndGradeReplaceAFileOnlyWithOverwriteAndNeverAnInput) {
    const QString clip = testsupport::makeClip(path("clip.mp4"));
    ASSERT_FALSE(clip.isEmpty());
    ASSERT_TRUE(gradient().save(path("in.png")));
    ASSERT_TRUE(QFile::link(path("in.png"), path("link.png")));
    // Taken before any command runs, for the comparison at the very end.
    const QByteArray clipBytes = [&] {
        QFile file(clip);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    const auto contents = [this](const QString& name) {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // The assertion inside returns from this lambda and not from the test, and it needs a lambda
    // that returns nothing.
    const auto keepMe = [this](const QString& name) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("keep me");
    };
    // Both lists end in --output, so a case must append the output path first and any flag after
    // it.
    const QStringList still = {"still", clip, "--at", "0.5", "--width", "160", "--output"};
    const QStringList grade = {"grade", path("in.png"), "--output"};
    struct Case {
        QStringList arguments;
        QString refusal; // empty: replaced
    };
    const QList<Case> cases = {
        {still + QStringList{path("out.png")}, "already exists; give --overwrite"},
        {grade + QStringList{path("out.jpg")}, "already exists; give --overwrite"},
        {grade + QStringList{path("in.png"), "--overwrite"}, "is one of the inputs"},
        {grade + QStringList{path("link.png"), "--overwrite"}, "is one of the inputs"},
        {still + QStringList{path("out.png"), "--overwrite"}, ""},
        {grade + QStringList{path("out.jpg"), "--overwrite"}, ""},
    };
    for (const Case& c : cases) {
        // Both outputs are reset for each case, because the cases with --overwrite replace them
        // with real pictures.
        keepMe("out.png");
        keepMe("out.jpg");
        const QByteArray inputBefore = contents("in.png");
        const CliRun run = runCli(c.arguments);
        const std::string where = c.arguments.join(u' ').toStdString();
        EXPECT_EQ(contents("in.png"), inputBefore) << where;
        // The five are clip.mp4, in.png, link.png, out.png and out.jpg; the count must hold after
        // refusals and replacements alike.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 5)
            << where << ": "
            << QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).join(u' ').toStdString();
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(run.exitCode, 0) << where << run.err.toStdString();
            // The output path is looked up behind --output because --overwrite follows it in these
            // cases.
            const QString written = c.arguments.at(c.arguments.indexOf(QStringLiteral("--output")) + 1);
            // The text "keep me" doesn't decode as a picture, so an image that loads proves the
            // file was replaced.
            EXPECT_FALSE(QImage(written).isNull()) << where;
            continue;
        }
        EXPECT_EQ(run.exitCode, 1) << where;
        EXPECT_TRUE(run.err.contains(c.refusal)) << where << ": " << run.err.toStdString();
        EXPECT_EQ(contents("out.png"), QByteArray("keep me")) << where;
        EXPECT_EQ(contents("out.jpg"), QByteArray("keep me")) << where;
    }
    // The issue's own example: a still aimed at its video is refused, and the video stays as it was.
    const CliRun ontoVideo = runCli({"still", clip, "--at", "0.5", "--output", clip, "--overwrite"});
    // This refusal ends with status 2, unlike the refusals in the table above, which end with 1.
    EXPECT_EQ(ontoVideo.exitCode, 2);
    EXPECT_EQ(contents("clip.mp4"), clipBytes);
}

} // namespace
