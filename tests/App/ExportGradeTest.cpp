/*
 * Converts one clip per grade setting through the model, then judges each result by comparing
 * pixels at one moment. The cases run in two batches, without and with the LUT, and leave their
 * outputs side by side in one folder. Afterwards a frame of each output is measured against two
 * references: the source with the case's filter chain applied directly, which it must nearly
 * equal, and the neutral output, from which it must clearly differ.
 */
#include "App/LookController.h"
#include "AppModelTestSupport.h"
#include "Engine/FilterGraph.h"

#include <QImage>

using testsupport::runTool;

namespace {

// A 17-point cube that turns every colour into its inverse.
QString writeInvertingCube(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return {};
    }
    constexpr int size = 17;
    QByteArray text = "LUT_3D_SIZE 17\n";
    // Red varies fastest and blue slowest, the order in which a .cube file lists its entries.
    for (int b = 0; b < size; ++b) {
        for (int g = 0; g < size; ++g) {
            for (int r = 0; r < size; ++r) {
                for (int channel : {r, g, b}) {
                    // Grid index 4 of 0 to 16 gives 1 - 4/16 = 0.750000, and the ends swap: 0
                    // becomes 1 and 16 becomes 0.
                    text += QByteArray::number(1.0 - double(channel) / (size - 1), 'f', 6) + ' ';
                }
                text += '\n';
            }
        }
    }
    file.write(text);
    return path;
}

// One frame of a file as RGB, at 0.5 s, through ffmpeg, with a filter chain applied first when given.
QImage frameOf(const QString& path, const QString& chain, const QString& png) {
    // The comma is added only after a chain, since an empty filter before it would not parse.
    const QString filters = (chain.isEmpty() ? QString() : chain + ',') + QStringLiteral("format=rgb24");
    if (!runTool("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-ss", "0.5", "-i", path, "-frames:v",
                            "1", "-vf", filters, "-update", "1", png})) {
        // A null image has size 0x0, so the callers' size assertions catch a failed extraction.
        return {};
    }
    return QImage(png).convertToFormat(QImage::Format_RGB888);
}

// Mean of the absolute differences of every channel of every pixel.
double meanDifference(const QImage& a, const QImage& b) {
    // Both images must have the same, non-empty size: b is read at a's coordinates and the sum is
    // divided by a's area. A pixel of (10, 20, 30) against (13, 20, 24) adds 3 + 0 + 6 = 9, a mean
    // of 3.
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum +=
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (3.0 * a.width() * a.height());
}

} // namespace

class ExportGrade : public AppModelTest {};

// Each grade value and the LUT reach the exported pixels: every clip's export matches ffmpeg applying that
// clip's chain to the source directly, and stands well apart from the ungraded export.
TEST_F(ExportGrade, EachGradeValueAndTheLutReachTheExportedPixels) {
    Grade all;
    all.exposure = 0.5;
    all.contrast = 1.3;
    all.saturation = 0.6;
    all.temperature = -120;
    struct Case {
        const char* name;
        Grade grade;
        bool lut;
    };
    // The neutral case must stay in the list, because its export is the ungraded reference below.
    const Case cases[] = {
        {"neutral", Grade{}, false},
        {"exposure", Grade{1.0, 1, 1, 0}, false},
        {"contrast", Grade{0, 1.6, 1, 0}, false},
        {"saturation", Grade{0, 1, 0.2, 0}, false},
        {"temperature", Grade{0, 1, 1, 150}, false},
        {"lut", Grade{}, true},
        {"all", all, true},
    };
    const QString lut = writeInvertingCube(sourcePath("invert.cube"));
    ASSERT_FALSE(lut.isEmpty());

    // One run with the LUT, one without; the clips carry their own grades.
    for (const bool withLut : {false, true}) {
        QStringList paths;
        for (const Case& c : cases) {
            if (c.lut == withLut) {
                paths << clip(QString("%1.mp4").arg(c.name));
            }
        }
        // Empties the list so that the second run does not convert the first run's clips again.
        model->setClips({});
        addAndProbe(paths);
        // This is a copy: the grades take effect only once the list is handed back to the model.
        QList<ClipItem> clips = model->clips();
        for (ClipItem& item : clips) {
            for (const Case& c : cases) {
                if (item.name == QString("%1.mp4").arg(c.name)) {
                    item.grade = c.grade;
                }
            }
        }
        model->setClips(clips);
        if (withLut) {
            model->look().setLUT(QUrl::fromLocalFile(lut));
        } else {
            model->look().clearLUT();
        }
        ASSERT_TRUE(convert(180000));
        // Checked inside the loop, because the next round replaces the list and its statuses.
        for (const ClipItem& item : model->clips()) {
            ASSERT_EQ(item.status, ClipStatus::done) << item.errorMessage.value_or("").toStdString();
        }
    }

    const QDir out(outputDir());
    // Taken from an export, not the source, so this picture has been through encoding too and the
    // distance to it shows the grade.
    const QImage ungraded = frameOf(out.filePath("neutral_graded.mp4"), {}, sourcePath("neutral.png"));
    ASSERT_EQ(ungraded.size(), QSize(320, 180));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString chain = filters::filterGraph(c.lut ? std::optional<QString>(lut) : std::nullopt,
                                                   c.grade, std::nullopt, "yuv420p");
        const QImage direct = frameOf(sourcePath(QString("%1.mp4").arg(c.name)), chain,
                                      sourcePath(QString("%1-direct.png").arg(c.name)));
        const QImage exported = frameOf(out.filePath(QString("%1_graded.mp4").arg(c.name)), {},
                                        sourcePath(QString("%1-export.png").arg(c.name)));
        ASSERT_EQ(direct.size(), QSize(320, 180));
        ASSERT_EQ(exported.size(), QSize(320, 180));
        EXPECT_LT(meanDifference(exported, direct), 3.0); // what encoding loses
        // Neutral is skipped because it would be compared with itself, giving 0.
        if (QLatin1String(c.name) != QLatin1String("neutral")) {
            EXPECT_GT(meanDifference(exported, ungraded), 10.0);
        }
    }
}
