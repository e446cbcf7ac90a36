#include "App/LookController.h"
#include "AppModelTestSupport.h"

#include "App/PreviewController.h"
#include "Engine/FilterGraph.h"
#include "Export/LUTFiles.h"
#include "Grading/CubeLUT.h"
#include "Grading/FloatImage.h"
#include "Grading/GradePipeline.h"
#include "Grading/PreviewGrader.h"

#include <QFile>
#include <QImage>
#include <QThreadPool>
#include <QTimer>

#include <charconv>

using testsupport::testdataPath;
using testsupport::waitUntil;

namespace {

std::string cube(int edge, int rows, const std::string& header = {}) {
    std::string text = header + "LUT_3D_SIZE " + std::to_string(edge) + "\n";
    for (int i = 0; i < rows; ++i) {
        const float v = float(i % 17) / 16.0f;
        char number[16];
        const auto end = std::to_chars(number, number + sizeof number, v).ptr;
        const std::string n(number, end);
        text += n + " " + n + " " + n + "\n";
    }
    return text;
}

// ffmpeg applies a LUT file to a picture; the pixels as rgb24.
QByteArray ffmpegApplies(const QString& lut, const QString& picture, const QString& output) {
    const QStringList args{"-nostdin", "-v",
                           "error",    "-y",
                           "-i",       picture,
                           "-vf",      "lut3d=file=" + filters::escapeFilterPath(lut) + ":interp=tetrahedral",
                           "-f",       "rawvideo",
                           "-pix_fmt", "rgb24",
                           output};
    EXPECT_TRUE(testsupport::runTool(QStringLiteral("ffmpeg"), args));
    QFile raw(output);
    return raw.open(QIODevice::ReadOnly) ? raw.readAll() : QByteArray();
}

// Every colour a little apart from its neighbours, so that each cube cell is met somewhere.
QImage colourField() {
    QImage image(96, 96, QImage::Format_RGB32);
    for (int y = 0; y < 96; ++y) {
        for (int x = 0; x < 96; ++x) {
            image.setPixelColor(x, y, QColor((x * 8) % 256, (y * 8) % 256, ((x / 32) * 3 + y / 32) * 28));
        }
    }
    return image;
}

// A cube of `edge` entries a side that gives every colour the one colour `rgb`.
QByteArray flatCube(int edge, const char* rgb) {
    return "LUT_3D_SIZE " + QByteArray::number(edge) + "\n" +
           (QByteArray(rgb) + "\n").repeated(edge * edge * edge);
}

int worstDifference(const QByteArray& a, const QByteArray& b) {
    EXPECT_EQ(a.size(), b.size());
    int worst = 0;
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i) {
        worst = std::max(worst, std::abs(int(uchar(a[i])) - int(uchar(b[i]))));
    }
    return worst;
}

} // namespace

using LUTCheck = AppModelTest;

// A LUT that cannot be read is refused with one message naming it, and no ffmpeg command is made with it:
// a later run goes without it, and one started while it is being read waits for it and does not start.
TEST_F(LUTCheck, EveryBrokenLUTIsRefusedAndNeverReachesARun) {
    std::string binary;
    for (int i = 0; i < 2000; ++i) {
        binary.push_back(char((i * 7919 + 13) % 256));
    }
    const std::pair<QString, std::string> cases[] = {
        {"size-16-holding-17.cube", cube(16, 17 * 17 * 17)},
        {"extra-row.cube", cube(2, 9)},
        {"nan-row.cube", cube(2, 7) + "nan nan nan\n"},
        {"inf-row.cube", cube(2, 7) + "0.5 inf 0.5\n"},
        {"too-few-rows.cube", cube(3, 26)},
        {"size-0.cube", cube(0, 8)},
        {"size-1.cube", cube(1, 1)},
        {"size-minus-3.cube", cube(-3, 8)},
        {"size-100000.cube", cube(100000, 8)},
        {"garbage.cube", binary},
        {"empty.cube", ""},
        {"two-columns.cube", cube(2, 7) + "0.5 0.5\n"},
        {"words.3dl", "this is not a LUT\n"},
        {"empty.m3d", ""},
        {"garbage.csp", binary},
        {"davinci.dat", "3DLUTSIZE 2\n" + cube(2, 8).substr(14)},
    };
    addAndProbe({clip("a.mp4")});
    QStringList commands;
    model->exporter().setCommandRecorder(
        [&](const QString& program, const QStringList& arguments, const QString&) {
            commands << program + ' ' + arguments.join(' ');
        });
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name.toStdString());
        const QString lut = file(name, QByteArray::fromStdString(text));
        const QString shownName = QFileInfo(lut).fileName();
        model->setErrorMessage(std::nullopt);
        ASSERT_TRUE(chooseLUT(lut));
        ASSERT_TRUE(model->errorMessage());
        EXPECT_TRUE(
            model->errorMessage()->startsWith(QStringLiteral("The LUT “%1” cannot be used: ").arg(shownName)))
            << model->errorMessage()->toStdString();
        EXPECT_FALSE(model->look().lutURL());
        EXPECT_FALSE(model->grader().lut());
        EXPECT_FALSE(model->preview().shownGrade().lut);

        commands.clear();
        ASSERT_TRUE(convert());
        ASSERT_EQ(commands.size(), 1);
        EXPECT_FALSE(commands.first().contains("lut3d")) << commands.first().toStdString();
        EXPECT_FALSE(QFileInfo::exists(QDir(workspaceDir()).filePath("active-lut.cube")));
    }

    // A run started while a broken file is still being read waits for it and does not start.
    const QString large =
        file("large-badnum.cube", "LUT_3D_SIZE 129\n" +
                                      QByteArray("0.25 0.5 0.75\n").repeated(129 * 129 * 129 - 1) +
                                      "0.25 0.x5 0.75\n");
    commands.clear();
    model->setErrorMessage(std::nullopt);
    model->look().setLUT(QUrl::fromLocalFile(large));
    ASSERT_TRUE(model->look().isReadingLUT());
    ASSERT_TRUE(convert());
    EXPECT_FALSE(model->exporter().isConverting());
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Could not prepare the LUT."));
    ASSERT_TRUE(model->errorMessage());
    EXPECT_TRUE(
        model->errorMessage()->startsWith(QStringLiteral("The LUT “large-badnum.cube” cannot be used: ")));
    EXPECT_EQ(statuses(), QList<ClipStatus>{ClipStatus::ready});
    EXPECT_TRUE(commands.isEmpty()) << commands.join('\n').toStdString();
}

// A refused file leaves the LUT chosen before: the preview's table, the name shown and what a run exports.
TEST_F(LUTCheck, ARefusedLUTLeavesThePreviousChoiceInPlace) {
    addAndProbe({clip("a.mp4")});
    const QString good = file("good.cube", flatCube(2, "1 0 0"));
    ASSERT_TRUE(chooseLUT(good));
    ASSERT_TRUE(model->grader().lut());
    const QByteArray table = model->grader().lut()->sourceData;

    ASSERT_TRUE(chooseLUT(file("badnum.cube", QByteArray::fromStdString(cube(2, 7) + "0.5 0.x5 0.5\n"))));
    ASSERT_TRUE(model->errorMessage());
    EXPECT_TRUE(model->errorMessage()->startsWith(QStringLiteral("The LUT “badnum.cube” cannot be used: ")))
        << model->errorMessage()->toStdString();
    EXPECT_EQ(model->look().lutURL(), QUrl::fromLocalFile(good));
    ASSERT_TRUE(model->grader().lut());
    EXPECT_EQ(model->grader().lut()->sourceData, table);
    EXPECT_TRUE(model->preview().shownGrade().lut);

    QStringList commands;
    model->exporter().setCommandRecorder(
        [&](const QString& program, const QStringList& arguments, const QString&) {
            commands << program + ' ' + arguments.join(' ');
        });
    ASSERT_TRUE(convert());
    EXPECT_NE(model->statusMessage(), QStringLiteral("Could not prepare the LUT."));
    ASSERT_EQ(commands.size(), 1);
    EXPECT_TRUE(commands.first().contains("active-lut.cube")) << commands.first().toStdString();
    const CubeLUTResult staged = CubeLUT::load(QDir(workspaceDir()).filePath("active-lut.cube"));
    ASSERT_TRUE(std::holds_alternative<CubeLUT>(staged));
    EXPECT_EQ(std::get<CubeLUT>(staged).sourceData, table);
}

// The export applies the table the preview showed: a file changed on disk after it was chosen is not read
// again.
TEST_F(LUTCheck, TheExportAppliesTheLUTAsItWasWhenChosen) {
    addAndProbe({clip("a.mp4")});
    const QString lut = file("look.cube", flatCube(2, "1 0 0"));
    ASSERT_TRUE(chooseLUT(lut));
    file("look.cube", flatCube(2, "0 0 1"));
    ASSERT_TRUE(convert());
    ASSERT_EQ(statuses(), QList<ClipStatus>{ClipStatus::done})
        << model->errorMessage().value_or("").toStdString();
    const QString frame = sourcePath("frame.png");
    ASSERT_TRUE(testsupport::runTool(QStringLiteral("ffmpeg"),
                                     {"-nostdin", "-v", "error", "-y", "-i",
                                      QDir(outputDir()).filePath("a_graded.mp4"), "-frames:v", "1", frame}));
    const QColor centre = QImage(frame).pixelColor(160, 90);
    EXPECT_GT(centre.red(), 200) << centre.name().toStdString();
    EXPECT_LT(centre.blue(), 60) << centre.name().toStdString();
}

// A large file is read off the main thread while the earlier LUT stays; a LUT chosen after it wins, and the
// large one's table, when it comes, is dropped. A file too large for any LUT is refused without reading it.
TEST_F(LUTCheck, ALaterChoiceWinsOverALargeLUTStillBeingRead) {
    const QString first = file("first.cube", flatCube(2, "1 0 0"));
    ASSERT_TRUE(chooseLUT(first));
    // 129 entries an edge at nine decimals: about 80 MB.
    const QByteArray row = "0.501960784 0.250980392 0.752941176\n";
    const QString large = file("large.cube", "LUT_3D_SIZE 129\n" + row.repeated(129 * 129 * 129));
    const QString later = file("later.cube", flatCube(3, "0 1 0"));

    model->look().setLUT(QUrl::fromLocalFile(large));
    EXPECT_EQ(model->look().lutURL(), QUrl::fromLocalFile(first)) << "the earlier LUT holds while it is read";
    std::optional<bool> readingWhileTheLoopTurns;
    QTimer::singleShot(0, [&] { readingWhileTheLoopTurns = model->look().isReadingLUT(); });
    ASSERT_TRUE(waitUntil([&] { return readingWhileTheLoopTurns.has_value(); }, 30000));
    EXPECT_TRUE(*readingWhileTheLoopTurns);

    model->look().setLUT(QUrl::fromLocalFile(later));
    ASSERT_TRUE(waitUntil([&] { return !model->look().isReadingLUT(); }, 60000));
    EXPECT_EQ(model->look().lutURL(), QUrl::fromLocalFile(later));
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(60000));
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(model->look().lutURL(), QUrl::fromLocalFile(later));
    ASSERT_TRUE(model->grader().lut());
    EXPECT_EQ(model->grader().lut()->sourceSize, 3);
    EXPECT_FALSE(model->statusMessage()) << model->statusMessage()->toStdString();
    EXPECT_FALSE(model->errorMessage());

    QFile huge(sourcePath("huge.cube"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    ASSERT_TRUE(huge.resize(200LL * 1024 * 1024)); // sparse: nothing is written
    huge.close();
    ASSERT_TRUE(chooseLUT(huge.fileName()));
    EXPECT_EQ(model->errorMessage(),
              QStringLiteral("The LUT “huge.cube” cannot be used: the file is 200 MB, and "
                             "a LUT file may be at most 128 MB."));
    EXPECT_EQ(model->look().lutURL(), QUrl::fromLocalFile(later));
}

// The other formats are read through OpenColorIO: the preview and the stills show the table read, and the
// cube staged for the export applies as that table does (ffmpeg never reads the file itself).
TEST_F(LUTCheck, OtherFormatsExportAsThePreviewShowsThem) {
    const QString picture = sourcePath("field.png");
    QDir().mkpath(QFileInfo(picture).absolutePath());
    const QImage field = colourField();
    ASSERT_TRUE(field.save(picture));
    for (const QString& name :
         {QStringLiteral("ocio_pandora_3d.m3d"), QStringLiteral("ocio_foundry_crosstalk_17.3dl"),
          QStringLiteral("ocio_cinespace_arbitrary.csp")}) {
        SCOPED_TRACE(name.toStdString());
        const QString original = testdataPath("luts/" + name);
        model->setErrorMessage(std::nullopt);
        bool read = false;
        const auto connection =
            QObject::connect(&model->look(), &LookController::lutRead, [&] { read = true; });
        model->look().setLUT(QUrl::fromLocalFile(original));
        ASSERT_TRUE(waitUntil([&] { return read; }, 30000));
        QObject::disconnect(connection);
        EXPECT_FALSE(model->errorMessage()) << model->errorMessage().value_or("").toStdString();
        ASSERT_TRUE(model->grader().lut());
        EXPECT_TRUE(model->preview().shownGrade().lut);

        // The preview's grade maths with the table read.
        const QImage ours =
            GradePipeline::apply(FloatImage::fromQImage(field), Grade{}, &*model->grader().lut()).toQImage();
        QByteArray oursRGB;
        for (int y = 0; y < 96; ++y) {
            for (int x = 0; x < 96; ++x) {
                const QColor c = ours.pixelColor(x, y);
                oursRGB.append(char(c.red())).append(char(c.green())).append(char(c.blue()));
            }
        }
        const Result<std::optional<QString>> staged = testsupport::await(model->look().preparedLUTPath());
        ASSERT_TRUE(staged.ok());
        ASSERT_TRUE(staged.value());
        EXPECT_EQ(*staged.value(), QDir(workspaceDir()).filePath("active-lut.cube"));
        EXPECT_LE(worstDifference(ffmpegApplies(*staged.value(), picture, sourcePath("staged.rgb")), oursRGB),
                  1);
    }
}
