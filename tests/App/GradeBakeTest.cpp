// The baked cube: the same picture as the stage-by-stage chain, baked once per grade in a run, and a bake
// that fails costs nothing but the time.
#include "Engine/FFmpegService.h"
#include "Engine/GradeBaker.h"
#include "Export/ClipEditing.h"
#include "Export/ExportRun.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using testsupport::ClipSpec;
using testsupport::runTool;
using testsupport::ScopedEnv;

namespace {

// ffmpeg on PATH is tests/support/logging-ffmpeg.sh, which writes every command line to a log.
class LoggedFFmpeg {
public:
    // Inside another one's lifetime, the real ffmpeg is still the one that other runs.
    LoggedFFmpeg()
        : real_(testsupport::realFFmpeg()) {
        QFile::link(testsupport::supportTool(QStringLiteral("logging-ffmpeg.sh")), dir_.filePath("ffmpeg"));
        path_.emplace("PATH", QFile::encodeName(dir_.path()) + ':' + qgetenv("PATH"));
        realEnv_.emplace("LOOMCUT_REAL_FFMPEG", QFile::encodeName(real_));
        logEnv_.emplace("LOOMCUT_FFMPEG_LOG", QFile::encodeName(log()));
    }
    QString log() const { return dir_.filePath("log.txt"); }
    QStringList lines() const {
        QFile file(log());
        return file.open(QIODevice::ReadOnly)
                   ? QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)
                   : QStringList();
    }
    QStringList bakes() const { return lines().filter(QStringLiteral("nullsrc=")); }
    QStringList conversions() const { return lines().filter(QStringLiteral("-progress")); }
    // The baked cube each conversion looked up, in order; empty for one that looked up none.
    QStringList cubesLookedUp() const {
        static const QRegularExpression cube(QStringLiteral("lut3d=file=(\\S*baked-[0-9a-f]+\\.cube)"));
        QStringList cubes;
        for (const QString& line : conversions()) {
            cubes << cube.match(line).captured(1);
        }
        return cubes;
    }

private:
    QTemporaryDir dir_;
    QString real_;
    std::optional<ScopedEnv> path_, realEnv_, logEnv_;
};

class GradeBake : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }

    QString clip(const QString& name, const ClipSpec& spec = {}) {
        return testsupport::makeClip(path(name), spec);
    }

    ClipItem probed(const QString& file) {
        ClipItem item(QUrl::fromLocalFile(file));
        ClipEditing::applyProbe(item, testsupport::await(ffmpeg.probe(file)));
        return item;
    }

    // Runs an export of the clips, each with the grade (or its own of clipGrades), and returns what each
    // clip came to.
    QList<ExportRun::ClipResult> exportClips(const QStringList& files, const Grade& grade,
                                             std::optional<QString> lut, const QString& folder,
                                             const QString& workspace, int jobs = 1,
                                             const QList<Grade>& clipGrades = {}) {
        ExportPlan plan;
        plan.jobs = jobs;
        for (const QString& file : files) {
            ClipItem item = probed(file);
            item.grade = clipGrades.value(plan.clips.size(), grade);
            plan.clips << item;
        }
        plan.settings.codec = VideoCodec::h264;
        plan.settings.removeAudio = true;
        plan.lutPath = std::move(lut);
        plan.folder = folder;
        plan.workspace = workspace;
        QDir().mkpath(folder);
        ExportRun run(plan, ffmpeg);
        QList<ExportRun::ClipResult> results;
        bool ended = false;
        QObject::connect(&run, &ExportRun::clipFinished,
                         [&](int, const ExportRun::ClipResult& r, double) { results << r; });
        QObject::connect(&run, &ExportRun::finished, [&](const ExportRun::Summary&) { ended = true; });
        run.start();
        EXPECT_TRUE(testsupport::waitUntil([&] { return ended; }, 180000));
        return results;
    }

    // PSNR of b against a over every frame (ffmpeg's psnr filter, the average of the planes).
    static double psnr(const QString& a, const QString& b) {
        QProcess ffmpeg;
        ffmpeg.setStandardInputFile(QProcess::nullDevice());
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-nostdin", "-hide_banner", "-i", a, "-i", b, "-lavfi", "psnr", "-f", "null", "-"});
        ffmpeg.waitForFinished(120000);
        const QString log = QString::fromUtf8(ffmpeg.readAllStandardError());
        const auto match = QRegularExpression(QStringLiteral("average:([0-9.]+|inf)")).match(log);
        if (!match.hasMatch()) {
            return -1;
        }
        return match.captured(1) == QLatin1String("inf") ? 1000 : match.captured(1).toDouble();
    }

    static QString frameChecksums(const QString& file) {
        return runTool(QStringLiteral("ffmpeg"),
                       {"-nostdin", "-loglevel", "error", "-i", file, "-map", "0:v", "-f", "framemd5", "-"})
            .value_or(QStringLiteral("failed"))
            .split(u'\n')
            .filter(QRegularExpression(QStringLiteral("^[0-9]")))
            .join(u'\n');
    }

    // A 17-point cube that warms and lifts the picture, with curves the bake has to follow.
    QString warmLut() {
        const QString file = path("warm.cube");
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        QByteArray text = "LUT_3D_SIZE 17\n";
        for (int b = 0; b < 17; ++b) {
            for (int g = 0; g < 17; ++g) {
                for (int r = 0; r < 17; ++r) {
                    text += QByteArray::number(std::min(1.0, std::pow(r / 16.0, 0.9) * 1.03), 'f', 6) + ' ' +
                            QByteArray::number(std::pow(g / 16.0, 1.05), 'f', 6) + ' ' +
                            QByteArray::number(0.92 * std::pow(b / 16.0, 1.1), 'f', 6) + '\n';
                }
            }
        }
        out.write(text);
        return file;
    }

    QTemporaryDir dir;
    FFmpegService ffmpeg;
};

// The program writes the .cube from ffmpeg's raw output itself; a printed script writes it with od and awk.
// Both must give the same bytes for every 16-bit value a channel can hold, the ends and the values next to
// a rounding edge among them.
TEST(GradeBakeText, TheProgramsCubeIsThePrintedWritersByteForByte) {
    constexpr int entries = GradeBaker::cubeSize * GradeBaker::cubeSize * GradeBaker::cubeSize;
    QByteArray raw(qsizetype(entries) * 6, Qt::Uninitialized);
    for (int i = 0; i < entries * 3; ++i) {
        const unsigned value =
            (unsigned(i) * 40503u) % 65536u; // an odd step: every value, in a scattered order
        raw[2 * i] = char(value & 0xff);
        raw[2 * i + 1] = char(value >> 8);
    }
    EXPECT_FALSE(GradeBaker::cubeText(raw.left(raw.size() - 6)).has_value());
    const std::optional<QByteArray> text = GradeBaker::cubeText(raw);
    ASSERT_TRUE(text.has_value());

    QTemporaryDir dir;
    QFile rawFile(dir.filePath("cube.rgb48"));
    ASSERT_TRUE(rawFile.open(QIODevice::WriteOnly));
    rawFile.write(raw);
    rawFile.close();
    const QString cube = dir.filePath("printed.cube");
    ASSERT_TRUE(
        runTool(QStringLiteral("sh"), GradeBaker::shellCubeWriter(rawFile.fileName(), cube)).has_value());
    QFile printed(cube);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    const QByteArray expected = printed.readAll();
    ASSERT_EQ(text->size(), expected.size());
    EXPECT_TRUE(*text == expected);
    EXPECT_TRUE(text->startsWith("LUT_3D_SIZE 65\n"));
    EXPECT_TRUE(text->contains("1.000000") && text->contains("0.000000 ") && text->contains("0.000015 "));
}

TEST_F(GradeBake, TheBakedCubeGivesThePictureOfTheStageByStageChain) {
    ClipSpec gradient;
    // Colours given: left to itself gradients draws new ones on every run, and one draw in 40 fell below
    // the floor (56 dB).
    gradient.videoSource =
        QStringLiteral("gradients=speed=0.05:n=3:c0=0x201810:c1=0x6088c0:c2=0xf0d0a0:seed=1");
    gradient.audio = false;
    ClipSpec pattern;
    pattern.audio = false;
    struct Case {
        QString clip;
        std::optional<QString> lut;
        Grade grade;
    };
    const Case cases[] = {
        {clip("pattern.mp4", pattern), warmLut(), Grade{0.3, 1.2, 1.2, 25}},
        // No exposure here: scaled by it, a steep LUT's own grid falls between the cube's points, which
        // costs this clip 4 dB (56 dB).
        {clip("gradient.mp4", gradient),
         testsupport::testdataPath(QStringLiteral("luts/red_ipp2_log3g10_to_rec709_33.cube")),
         Grade{0, 1.1, 0.8, -40}},
    };
    for (const Case& c : cases) {
        const std::string what = QFileInfo(c.clip).fileName().toStdString();
        QString outputs[2];
        for (const bool baked : {false, true}) {
            const ScopedEnv mode("LOOMCUT_GRADE_GRAPH", baked ? "baked" : "reference");
            const LoggedFFmpeg log;
            const QString folder = path(baked ? "baked" : "reference");
            const auto results = exportClips({c.clip}, c.grade, c.lut, folder, path("work"));
            ASSERT_EQ(results.size(), 1) << what;
            ASSERT_EQ(results[0].outcome, ExportRun::ClipOutcome::converted)
                << what << results[0].error.toStdString();
            outputs[baked] = results[0].output;
            // The baked run looked up one cube in place of the stages.
            ASSERT_EQ(log.bakes().size(), baked ? 1 : 0) << what;
            ASSERT_EQ(log.conversions().size(), 1);
            EXPECT_EQ(log.conversions()[0].contains(QStringLiteral("colorbalance")), !baked) << what;
        }
        EXPECT_GE(psnr(outputs[0], outputs[1]), 60) << what;
    }
}

// Clips of one grade share one bake (the second, converted beside the first, waits for the cube the first is
// baking); two grades in one run are two cubes, each clip looked up in its own, and the same source comes out
// as two pictures. The run leaves no cube behind.
TEST_F(GradeBake, ClipsShareABakeOnlyWhenTheirGradesMatchAndTheRunLeavesNoCube) {
    ClipSpec spec;
    spec.audio = false;
    const QStringList clips = {clip("a.mp4", spec), clip("b.mp4", spec)};
    const Grade grade{0.5, 1, 1.3, 60};
    const ScopedEnv mode("LOOMCUT_GRADE_GRAPH", "baked");
    struct Case {
        const char* what;
        QList<Grade> grades;
        std::optional<QString> lut;
        int jobs;
        bool shared;
    };
    const Case cases[] = {
        {"one grade, both clips at once", {grade, grade}, warmLut(), 2, true},
        {"two grades", {Grade{0.5, 1, 1, 0}, Grade{-0.5, 1, 1, 60}}, std::nullopt, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LoggedFFmpeg log;
        const auto results = exportClips(clips, {}, c.lut, path(QStringLiteral("out-") + c.what),
                                         path("work"), c.jobs, c.grades);
        ASSERT_EQ(results.size(), 2);
        for (const auto& result : results) {
            ASSERT_EQ(result.outcome, ExportRun::ClipOutcome::converted) << result.error.toStdString();
        }
        EXPECT_EQ(log.bakes().size(), c.shared ? 1 : 2) << log.lines().join(u'\n').toStdString();
        const QStringList cubes = log.cubesLookedUp();
        ASSERT_EQ(cubes.size(), 2);
        EXPECT_FALSE(cubes[0].isEmpty()) << log.conversions().join(u'\n').toStdString();
        EXPECT_EQ(cubes[1] == cubes[0], c.shared);
        if (!c.shared) {
            EXPECT_NE(frameChecksums(results[0].output), frameChecksums(results[1].output));
        }
        EXPECT_TRUE(
            QDir(path("work")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
            << QDir(path("work")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(u' ').toStdString();
    }

    // Left to decide, a short small clip is not worth a bake; a long large one is.
    const ScopedEnv automatic("LOOMCUT_GRADE_GRAPH", "");
    const LoggedFFmpeg shortLog;
    const auto shortResults = exportClips({clips[0]}, grade, std::nullopt, path("short"), path("work"));
    ASSERT_EQ(shortResults.size(), 1);
    EXPECT_EQ(shortResults[0].outcome, ExportRun::ClipOutcome::converted);
    EXPECT_TRUE(shortLog.bakes().isEmpty());
    EXPECT_FALSE(GradeBaker::paysOff(320, 180, 1, 25));
    EXPECT_TRUE(GradeBaker::paysOff(1920, 1080, 2, 30));
}

TEST_F(GradeBake, ABakeThatFailsLeavesTheClipToTheStageByStageChain) {
    ClipSpec spec;
    spec.audio = false;
    const QString source = clip("a.mp4", spec);
    const Grade grade{0.4, 1.1, 1, 50};
    const QString lut = warmLut();
    QString reference;
    {
        const ScopedEnv mode("LOOMCUT_GRADE_GRAPH", "reference");
        const auto results = exportClips({source}, grade, lut, path("reference"), path("work"));
        ASSERT_EQ(results.size(), 1);
        reference = frameChecksums(results[0].output);
    }
    QFile blocker(path("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const ScopedEnv mode("LOOMCUT_GRADE_GRAPH", "baked");
    struct Case {
        const char* what;
        QString workspace; // where the run's working folder goes
        QByteArray failOn; // ffmpeg fails on a command with this argument
    };
    const Case cases[] = {
        {"working folder cannot be made", path("blocker/work"), ""},
        {"ffmpeg fails on the bake", path("work"), "nullsrc="},
    };
    for (const Case& c : cases) {
        const LoggedFFmpeg log;
        const ScopedEnv failOn("LOOMCUT_FAKE_FAIL_ON", c.failOn);
        const auto results =
            exportClips({source}, grade, lut, path(QStringLiteral("out-") + c.what), c.workspace);
        ASSERT_EQ(results.size(), 1) << c.what;
        ASSERT_EQ(results[0].outcome, ExportRun::ClipOutcome::converted)
            << c.what << results[0].error.toStdString();
        EXPECT_EQ(frameChecksums(results[0].output), reference) << c.what;
        ASSERT_EQ(log.conversions().size(), 1) << c.what;
        EXPECT_TRUE(log.conversions()[0].contains(QStringLiteral("colorbalance"))) << c.what;
    }

    // A LUT that ffmpeg cannot read fails the bake and then the chain, which names the LUT as it always has.
    const QString broken = path("broken.3dl");
    QFile garbage(broken);
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("this is no LUT\n");
    garbage.close();
    QString errors[2];
    for (const bool baked : {false, true}) {
        const ScopedEnv which("LOOMCUT_GRADE_GRAPH", baked ? "baked" : "reference");
        const LoggedFFmpeg log;
        const auto results = exportClips({source}, grade, broken, path(baked ? "b1" : "b2"), path("work"));
        ASSERT_EQ(results.size(), 1);
        EXPECT_EQ(results[0].outcome, ExportRun::ClipOutcome::failed);
        errors[baked] = results[0].error;
        errors[baked].remove(QRegularExpression(QStringLiteral(" @ 0x[0-9a-f]+")));
        EXPECT_EQ(log.bakes().size(), baked ? 1 : 0);
        EXPECT_EQ(log.conversions().size(), 1);
    }
    EXPECT_EQ(errors[1], errors[0]);
}

// Mean red, green and blue of the middle of the first frame, read by the matrix the file is tagged with.
std::array<double, 3> meanRGB(const QString& video) {
    const auto pixels =
        runTool(QStringLiteral("ffmpeg"), {"-v", "error", "-i", video, "-frames:v", "1", "-vf",
                                           "crop=32:32,format=rgb24", "-f", "rawvideo", "-"});
    std::array<double, 3> sums{};
    const QByteArray bytes = pixels.value_or(QString()).toLatin1();
    for (qsizetype i = 0; i + 2 < bytes.size(); i += 3) {
        for (int c = 0; c < 3; ++c) {
            sums[c] += quint8(bytes[i + c]);
        }
    }
    const double count = std::max<qsizetype>(bytes.size() / 3, 1);
    return {sums[0] / count, sums[1] / count, sums[2] / count};
}

QString colorSpaceOf(const QString& video) {
    return runTool(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                               "stream=color_space", "-of", "csv=p=0", video})
        .value_or(QString())
        .trimmed();
}

TEST_F(GradeBake, ABt709ClipStaysBt709AndGreyStaysGreyInBothChains) {
    // Five frames each: only colours are measured, over sixteen exports.
    ClipSpec tagged;
    tagged.seconds = 0.2;
    tagged.audio = false;
    tagged.videoSource = QStringLiteral("color=c=0xC04020");
    tagged.codecArgs = QStringList{"-vf",
                                   "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p",
                                   "-c:v",
                                   "libx264",
                                   "-preset",
                                   "ultrafast",
                                   "-colorspace",
                                   "bt709",
                                   "-color_primaries",
                                   "bt709",
                                   "-color_trc",
                                   "bt709"};
    ClipSpec untagged = tagged;
    untagged.codecArgs = ClipSpec().codecArgs;
    ClipSpec grey;
    grey.seconds = 0.2;
    grey.audio = false;
    grey.videoSource = QStringLiteral("color=c=0x7f7f7f");
    const QString taggedClip = clip("tagged.mp4", tagged);
    const QString untaggedClip = clip("untagged.mp4", untagged);
    const QString greyClip = clip("grey.mp4", grey);
    // An identity LUT: the stage is on, but cannot tint.
    const QString lut = path("identity.cube");
    {
        QFile file(lut);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n");
    }
    for (const char* graph : {"reference", "baked"}) {
        const ScopedEnv mode("LOOMCUT_GRADE_GRAPH", graph);
        // Contrast and saturation set just off neutral: every conversion of the chain runs, the picture
        // stays (contrast on, the way into eq's YUV is ours; off, the last scale's).
        for (const double contrast : {1.0, 1.002}) {
            const Grade nearNeutral{0.002, contrast, 1.002, 0};
            const QString folder = path(QStringLiteral("%1-%2").arg(graph).arg(contrast));
            const auto results =
                exportClips({taggedClip, untaggedClip}, nearNeutral, lut, folder, path("work"));
            ASSERT_EQ(results.size(), 2);
            const std::string what = std::string(graph) + (contrast > 1 ? " with contrast" : "");
            EXPECT_EQ(colorSpaceOf(results[0].output), QStringLiteral("bt709")) << what;
            // Untagged, the small clip is read as BT.601, as a player guesses by its size, and tagged so.
            EXPECT_EQ(colorSpaceOf(results[1].output), QStringLiteral("smpte170m")) << what;
            for (int i = 0; i < 2; ++i) {
                const auto before = meanRGB(i == 0 ? taggedClip : untaggedClip);
                const auto after = meanRGB(results[i].output);
                for (int c = 0; c < 3; ++c) {
                    EXPECT_NEAR(after[c], before[c], 1.5) << what << " clip " << i << " channel " << c;
                }
            }
        }
        for (const double saturation : {0.0, 1.6}) {
            const auto results =
                exportClips({greyClip}, Grade{0.4, 1.3, saturation, 0}, lut,
                            path(QStringLiteral("grey-%1-%2").arg(graph).arg(saturation)), path("work"));
            ASSERT_EQ(results.size(), 1);
            const auto rgb = meanRGB(results[0].output);
            EXPECT_LE(*std::max_element(rgb.begin(), rgb.end()) - *std::min_element(rgb.begin(), rgb.end()),
                      0.5)
                << graph << " saturation " << saturation << ": " << rgb[0] << " " << rgb[1] << " " << rgb[2];
        }
    }
}

} // namespace
