#include "Grading/LUTFileReader.h"

#include "Grading/FloatImage.h"
#include "Grading/GradePipeline.h"
#include "Models/Grade.h"
#include "Models/MediaType.h"

#include "GradingFixtures.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

using grading::writeFile;
using testsupport::testdataPath;

namespace {

// The test card holds every colour of a 52-point grid: its points lie on the code values 0, 5, … 255.
constexpr int cardEdge = 52;

int code(float v) {
    return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Pixel (r + g·52, b) holds grid colour (r, g, b), so that pixel order is the order of a cube's entries.
QImage testCard() {
    QImage card(cardEdge * cardEdge, cardEdge, QImage::Format_RGB32);
    for (int b = 0; b < cardEdge; ++b) {
        for (int g = 0; g < cardEdge; ++g) {
            for (int r = 0; r < cardEdge; ++r) {
                card.setPixelColor(r + g * cardEdge, b, QColor(r * 5, g * 5, b * 5));
            }
        }
    }
    return card;
}

// OpenColorIO's own application of the file to the card's colours: ociobakelut samples it on the card's
// grid, and the .cube it writes holds those samples as text.
std::optional<CubeLUT> openColorIOReading(QString lut, const QString& folder) {
    const QString baked = QDir(folder).filePath(QStringLiteral("ociobakelut.cube"));
    // OpenColorIO 2.1's Resolve reader refuses a TITLE line, which carries no colour: it reads a copy
    // without one.
    if (lut.endsWith(QLatin1String(".cube"))) {
        QFile original(lut);
        if (!original.open(QIODevice::ReadOnly)) {
            return std::nullopt;
        }
        QByteArray text;
        while (!original.atEnd()) {
            const QByteArray line = original.readLine();
            if (!line.startsWith("TITLE")) {
                text += line;
            }
        }
        lut = QDir(folder).filePath(QStringLiteral("untitled.cube"));
        if (!writeFile(lut, text)) {
            return std::nullopt;
        }
    }
    const auto ran =
        testsupport::runTool(QStringLiteral("ociobakelut"), {"--lut", lut, "--format", "iridas_cube",
                                                             "--cubesize", QString::number(cardEdge), baked});
    if (!ran) {
        return std::nullopt;
    }
    CubeLUTResult read = CubeLUT::load(baked);
    if (!std::holds_alternative<CubeLUT>(read) || std::get<CubeLUT>(read).sourceSize != cardEdge) {
        return std::nullopt;
    }
    return std::get<CubeLUT>(std::move(read));
}

// Code values of a graded card, channel by channel in pixel order.
std::vector<int> codes(const QImage& graded) {
    std::vector<int> values;
    for (int y = 0; y < graded.height(); ++y) {
        for (int x = 0; x < graded.width(); ++x) {
            const QColor c = graded.pixelColor(x, y);
            values.insert(values.end(), {c.red(), c.green(), c.blue()});
        }
    }
    return values;
}

// Code values of OpenColorIO's reading on the card's grid, in the same order.
std::vector<int> codes(const CubeLUT& openColorIO) {
    std::vector<int> values;
    for (float v : openColorIO.sourceEntries()) {
        values.push_back(code(v));
    }
    return values;
}

struct Agreement {
    double mean = 0;
    int p99 = 0;
};

// How far two readings of the card lie apart, in code values over every channel of every pixel.
Agreement agreement(const std::vector<int>& ours, const std::vector<int>& theirs) {
    EXPECT_EQ(ours.size(), theirs.size());
    std::vector<int> differences;
    for (std::size_t i = 0; i < std::min(ours.size(), theirs.size()); ++i) {
        differences.push_back(std::abs(ours[i] - theirs[i]));
    }
    if (differences.empty()) {
        return {999, 999};
    }
    Agreement a;
    for (int d : differences) {
        a.mean += d;
    }
    a.mean /= double(differences.size());
    std::sort(differences.begin(), differences.end());
    a.p99 = differences[differences.size() * 99 / 100];
    return a;
}

QImage gradedOnCPU(const QImage& card, const CubeLUT& lut) {
    return GradePipeline::apply(FloatImage::fromQImage(card), Grade{}, &lut).toQImage();
}

// What the export makes of the cube it stages: ffmpeg's lut3d on the card, back as an image.
QImage gradedByFFmpeg(const QString& card, const QString& cube, const QString& folder) {
    const QString raw = QDir(folder).filePath(QStringLiteral("ffmpeg.rgb"));
    const QStringList args{"-nostdin", "-v",       "error",    "-y",
                           "-i",       card,       "-vf",      "lut3d=file=" + cube + ":interp=tetrahedral",
                           "-f",       "rawvideo", "-pix_fmt", "rgb24",
                           raw};
    if (!testsupport::runTool(QStringLiteral("ffmpeg"), args)) {
        return {};
    }
    QFile file(raw);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray pixels = file.readAll();
    const int width = cardEdge * cardEdge;
    if (pixels.size() != qsizetype(width) * cardEdge * 3) {
        return {};
    }
    return QImage(reinterpret_cast<const uchar*>(pixels.constData()), width, cardEdge, width * 3,
                  QImage::Format_RGB888)
        .copy();
}

} // namespace

// Every extension the program takes, on every real file that tools wrote: the still's grade and the export's
// lut3d on the staged cube each land within 1 code value on average, and 3 at the 99th percentile, of
// OpenColorIO's application of the same file. The formats refused by name are refused when read.
TEST(LUTFileReader, EveryAcceptedFormatGradesAsOpenColorIOReadsIt) {
    // Every real file, by extension.
    std::multimap<QString, QString> files;
    for (const QFileInfo& file : QDir(testdataPath("luts")).entryInfoList(QDir::Files)) {
        if (file.suffix() != QLatin1String("md")) {
            files.emplace(file.suffix().toLower(), file.fileName());
        }
    }
    const std::map<QString, QString> refused{{"dat", "DaVinci .dat"}};

    QTemporaryDir dir;
    const QString card = dir.filePath(QStringLiteral("card.png"));
    const QImage cardImage = testCard();
    ASSERT_TRUE(cardImage.save(card));
    for (const QString& extension : MediaType::lutExtensions()) {
        SCOPED_TRACE(extension.toStdString());
        const auto [first, last] = files.equal_range(extension);
        if (const auto refusal = refused.find(extension); refusal != refused.end()) {
            const QString path = dir.filePath("look." + extension);
            ASSERT_TRUE(writeFile(path, "3DLUTSIZE 2\n0 0 0\n"));
            const LUTFileResult read = LUTFileReader::read(path);
            ASSERT_TRUE(std::holds_alternative<LUTRefusal>(read));
            EXPECT_TRUE(std::get<LUTRefusal>(read).reason.contains(refusal->second))
                << std::get<LUTRefusal>(read).reason.toStdString();
            continue;
        }
        ASSERT_NE(first, last) << "no real file for this extension";
        for (auto it = first; it != last; ++it) {
            SCOPED_TRACE(it->second.toStdString());
            const QString path = testdataPath("luts/" + it->second);
            const LUTFileResult read = LUTFileReader::read(path);
            ASSERT_TRUE(std::holds_alternative<CubeLUT>(read))
                << std::get<LUTRefusal>(read).reason.toStdString();
            const CubeLUT& ours = std::get<CubeLUT>(read);
            const auto theirs = openColorIOReading(path, dir.path());
            ASSERT_TRUE(theirs);

            const Agreement still = agreement(codes(gradedOnCPU(cardImage, ours)), codes(*theirs));
            EXPECT_LE(still.mean, 1.0);
            EXPECT_LE(still.p99, 3);

            const QString staged = dir.filePath(QStringLiteral("staged.cube"));
            ASSERT_TRUE(ours.writeCube(staged));
            const QImage exported = gradedByFFmpeg(card, staged, dir.path());
            ASSERT_FALSE(exported.isNull());
            const Agreement exportedAgreement = agreement(codes(exported), codes(*theirs));
            EXPECT_LE(exportedAgreement.mean, 1.0);
            EXPECT_LE(exportedAgreement.p99, 3);
        }
    }
}

// A look exported by one tool as .cube and as .3dl grades alike, and a table larger than the preview takes
// is kept whole for the export.
TEST(LUTFileReader, TwinFilesGradeAlikeAndLargeTablesStayWhole) {
    const auto cube = std::get<CubeLUT>(LUTFileReader::read(testdataPath("luts/Presetpro-Cinematic.cube")));
    const auto mesh = std::get<CubeLUT>(LUTFileReader::read(testdataPath("luts/Presetpro-Cinematic.3dl")));
    const QImage card = testCard();
    const Agreement twins = agreement(codes(gradedOnCPU(card, mesh)), codes(gradedOnCPU(card, cube)));
    EXPECT_LE(twins.mean, 1.0);
    EXPECT_LE(twins.p99, 3);

    const auto spi3d =
        std::get<CubeLUT>(LUTFileReader::read(testdataPath("luts/blender_filmic_desat65cube.spi3d")));
    EXPECT_EQ(spi3d.sourceSize, 65);
    EXPECT_EQ(spi3d.size, CubeLUT::maximumSize);
}

// A file that cannot be used is refused with the name of its format and the reason, never read as colours.
TEST(LUTFileReader, RefusalsNameTheFormatAndWhy) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* says;
    };
    QByteArray binary;
    for (int i = 0; i < 2000; ++i) {
        binary.push_back(char((i * 7919 + 13) % 256));
    }
    const Case cases[] = {
        {"words.3dl", "this is not a LUT\n", "Lustre/Flame .3dl"},
        {"empty.m3d", "", "Pandora .m3d"},
        {"garbage.csp", binary, "Cinespace .csp"},
        {"truncated.spi3d", "spilut 1.0\n3 3\n65 65 65\n0 0 0 0.1 0.1 0.1\n", "Imageworks .spi3d"},
        {"short.cube", "LUT_3D_SIZE 2\n0 0 0\n", "incomplete"},
        {"look.txt", "LUT_3D_SIZE 2\n", "Files named .txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(writeFile(path, c.bytes));
        const LUTFileResult read = LUTFileReader::read(path);
        ASSERT_TRUE(std::holds_alternative<LUTRefusal>(read));
        const QString reason = std::get<LUTRefusal>(read).reason;
        EXPECT_TRUE(reason.contains(QString::fromUtf8(c.says))) << reason.toStdString();
        EXPECT_FALSE(reason.contains(dir.path())) << "the refusal names the file itself";
    }
    const LUTFileResult missing = LUTFileReader::read(dir.filePath(QStringLiteral("gone.3dl")));
    ASSERT_TRUE(std::holds_alternative<LUTRefusal>(missing));
    EXPECT_EQ(std::get<LUTRefusal>(missing).reason, message(LUTParseError::unreadable));
}
