/*
 * Checks the ffmpeg filter text built from a grade, an optional LUT, a normalization, a watermark
 * and graph options, by comparing strings without running ffmpeg. Most cases go through chain(),
 * which calls filters::filterGraph with default options; the watermark cases wrap that result in
 * filterComplex form, and the last test passes options for a baked cube and a tagged matrix. The
 * order of stages is part of each full expected string, so moving a stage fails here even if its
 * numbers stay right. Several tests run under a German locale because a decimal comma would split
 * a filter's arguments.
 */
#include "Engine/FilterGraph.h"
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

using enginetest::ScopedGermanLocale;

namespace {

// Ends the chain when no normalization sets a size. 4:2:0 needs even sides, so each is halved, cut
// to a whole number and doubled: a width of 1921 becomes trunc(960.5)*2 = 1920.
const QString neutralTail = QStringLiteral("scale=trunc(iw/2)*2:trunc(ih/2)*2,format=yuv420p");

QString chain(const Grade& grade, std::optional<QString> lut = std::nullopt,
              std::optional<VideoNormalization> norm = std::nullopt) {
    return filters::filterGraph(lut, grade, norm, "yuv420p");
}

// The first three cases hold the threshold: differences as small as 0.001 in exposure or 0.5 in
// temperature add no stage. The other cases fix the numbers and the order: exposure, colour
// balance, saturation matrix, then contrast.
TEST(FilterGraph, GradeStepsAppearOnlyWhenTheyChangeSomething) {
    struct Case {
        Grade grade;
        QString expected;
    };
    // Temperature is divided by 250 and held to -1..1, so 100 gives 0.4 and 400 gives 1, with blue
    // taking the opposite sign. Saturation s is held to 0..3 and mixed with the luma weights: rr =
    // 0.299 + 0.701 * s, so 0.5 gives 0.6495, and 5 counts as 3 and gives 2.402.
    const Case cases[] = {
        {{0, 1, 1, 0}, "format=gbrp16le," + neutralTail},
        {{0.0005, 1.0005, 0.9995, 0.4}, "format=gbrp16le," + neutralTail},
        {{0.001, 1, 1, 0.5}, "format=gbrp16le," + neutralTail},
        {{-1, 1, 1, 0}, "format=gbrp16le,exposure=exposure=-1.0000," + neutralTail},
        {{0, 1, 1, 100},
         "format=gbrp16le,colorbalance=rs=0.4000:rm=0.4000:rh=0.4000:bs=-0.4000:bm=-0.4000:bh=-0.4000," +
             neutralTail},
        {{0, 1, 1, 400},
         "format=gbrp16le,colorbalance=rs=1.0000:rm=1.0000:rh=1.0000:bs=-1.0000:bm=-1.0000:bh=-1.0000," +
             neutralTail},
        {{0, 1, 1, -250},
         "format=gbrp16le,colorbalance=rs=-1.0000:rm=-1.0000:rh=-1.0000:bs=1.0000:bm=1.0000:bh=1.0000," +
             neutralTail},
        {{0, 1.2, 1, 0}, "format=gbrp16le,eq=contrast=1.2000," + neutralTail},
        {{0, 1, 5, 0},
         "format=gbrp16le,colorchannelmixer=rr=2.402000:rg=-1.174000:rb=-0.228000:gr=-0.598000:gg=1.826000:"
         "gb=-0.228000:br=-0.598000:bg=-1.174000:bb=2.772000," +
             neutralTail},
        {{0, 1, -2, 0},
         "format=gbrp16le,colorchannelmixer=rr=0.299000:rg=0.587000:rb=0.114000:gr=0.299000:gg=0.587000:gb=0."
         "114000:br=0.299000:bg=0.587000:bb=0.114000," +
             neutralTail},
        {{0, 5, 0.5, 0},
         "format=gbrp16le,colorchannelmixer=rr=0.649500:rg=0.293500:rb=0.057000:gr=0.149500:gg=0.793500:gb=0."
         "057000:br=0.149500:bg=0.293500:bb=0.557000,eq=contrast=5.0000," +
             neutralTail},
        {{0.5, 0.8, 1.5, 50},
         "format=gbrp16le,exposure=exposure=0.5000,colorbalance=rs=0.2000:rm=0.2000:rh=0.2000:bs=-0.2000:bm=-"
         "0.2000:"
         "bh=-0.2000,colorchannelmixer=rr=1.350500:rg=-0.293500:rb=-0.057000:gr=-0.149500:gg=1.206500:gb=-0."
         "057000:br=-0.149500:bg=-0.293500:bb=1.443000,eq=contrast=0.8000," +
             neutralTail},
    };
    // The same table runs twice, first in the current locale and then in the German one. The
    // optional ends with each pass, so the locale is held only for the second.
    for (const bool german : {false, true}) {
        std::optional<ScopedGermanLocale> locale;
        if (german) {
            locale.emplace();
        }
        for (const auto& c : cases) {
            const Grade& g = c.grade;
            EXPECT_EQ(chain(g), c.expected)
                << "exposure " << g.exposure << " contrast " << g.contrast << " saturation " << g.saturation
                << " temperature " << g.temperature << (german ? " (de_DE)" : "");
            // If this test and the chain used different thresholds, an export could be treated as
            // neutral while its graph still changes the picture, or the other way round.
            EXPECT_EQ(g.isNeutralForExport(), c.expected == "format=gbrp16le," + neutralTail)
                << "the export's neutral test agrees with the chain, exposure " << g.exposure;
        }
    }
}

TEST(FilterGraph, NormalizationFitsPadsAndResamplesWithTheRateClamped) {
    // The frame is shrunk or enlarged to fit 1920x1080, then padded equally on both sides. The
    // rate is written with three decimals and held to 1..120, so 240 becomes 120.000 and 0 becomes
    // 1.000. The even-size scale is absent because the pad already sets the size.
    ScopedGermanLocale locale;
    const auto normalized = [](double fps) {
        return chain({}, std::nullopt, VideoNormalization{1920, 1080, fps, true});
    };
    const QString sizing = "format=gbrp16le,scale=1920:1080:force_original_aspect_ratio=decrease,"
                           "pad=1920:1080:(ow-iw)/2:(oh-ih)/2,setsar=1,fps=";
    EXPECT_EQ(normalized(29.97002997), sizing + "29.970,format=yuv420p");
    EXPECT_EQ(normalized(240), sizing + "120.000,format=yuv420p");
    EXPECT_EQ(normalized(0), sizing + "1.000,format=yuv420p");
}

TEST(FilterGraph, LutPathIsEscapedForBothLevelsAndAnEmptyPathAddsNothing) {
    // The option level escapes \ ' : (and whitespace); the graph level then escapes that text again.
    EXPECT_EQ(filters::escapeFilterPath("/l/a:b'c.cube"), R"(/l/a\\:b\\\'c.cube)");
    // Comma, semicolon and brackets matter only to the graph level and get one backslash. A
    // backslash itself is doubled twice, so one becomes four.
    EXPECT_EQ(filters::escapeFilterPath(R"(/l/x,y;[z]\w.cube)"), R"(/l/x\,y\;\[z\]\\\\w.cube)");
    EXPECT_EQ(filters::escapeFilterPath("/l/plain-name_1.cube"), "/l/plain-name_1.cube");
    EXPECT_EQ(chain({}, QString("/l/a.cube")),
              "format=gbrp16le,lut3d=file=/l/a.cube:interp=tetrahedral," + neutralTail);
    EXPECT_EQ(chain({}, QString()), "format=gbrp16le," + neutralTail);
}

TEST(FilterGraph, WatermarkIsPlacedInsideTheFrameWithItsOpacity) {
    ScopedGermanLocale locale;
    const QString grade = chain({});
    // Position is the top left corner as a share of the frame, and width a share of its width:
    // 0.18 * 1920 = 345.6, so 346, and x = 0.78 * 1920 = 1498. The wanted y of 886 would push the
    // square past the bottom, so it is pulled up to 1080 - 346 = 734.
    WatermarkOverlay square{"/w/mark.png", 0.78, 0.82, 0.18, 1.0, 1.0};
    EXPECT_EQ(filters::watermarkFilterComplex(grade, square, 1920, 1080),
              "[0:v]" + grade +
                  "[v];[1:v]format=rgba,scale=346:-1:flags=lanczos[wm];[v][wm]overlay=1498:734:format=auto,"
                  "format=yuv420p[vout]");

    WatermarkOverlay faded = square;
    faded.opacity = 0.5;
    EXPECT_TRUE(filters::watermarkFilterComplex(grade, faded, 1920, 1080)
                    .contains("[1:v]format=rgba,colorchannelmixer=aa=0.5000,scale=346:-1:flags=lanczos[wm]"));
    // Too close to full opacity to matter, so the alpha stage is left out, as near-neutral grade
    // steps are.
    faded.opacity = 0.9995;
    EXPECT_FALSE(filters::watermarkFilterComplex(grade, faded, 1920, 1080).contains("colorchannelmixer"));

    // A tall image far off the bottom-right corner is shrunk to 96 % of the height and pulled inside.
    WatermarkOverlay tall{"/w/tall.png", 2.0, 2.0, 0.18, 1.0, 0.25};
    EXPECT_TRUE(
        filters::watermarkFilterComplex(grade, tall, 1920, 1080)
            .endsWith(
                "scale=259:-1:flags=lanczos[wm];[v][wm]overlay=1661:43:format=auto,format=yuv420p[vout]"));

    // A degenerate frame and image still give a valid graph with the smallest watermark.
    WatermarkOverlay broken{"/w/x.png", -1, -1, 0, 0, 0};
    EXPECT_TRUE(filters::watermarkFilterComplex(grade, broken, 0, 0)
                    .endsWith("colorchannelmixer=aa=0.0500,scale=2:-1:flags=lanczos[wm];[v][wm]overlay=0:0:"
                              "format=auto,format=yuv420p[vout]"));
}

} // namespace

namespace {

// The baked cube takes the place of exposure, white balance, LUT and saturation together, so the
// user's own LUT path must not appear as well. Contrast stays a separate eq stage after it.
TEST(FilterGraph, ABakedCubeStandsInForTheRgbStagesAndATaggedMatrixIsNamedBothWays) {
    const Grade all{0.5, 1.2, 1.5, 50};
    const filters::GraphOptions baked{QStringLiteral("/w/baked-1.cube"), QString(), {}};
    EXPECT_EQ(filters::filterGraph(QStringLiteral("/l.cube"), all, std::nullopt, "yuv420p", baked),
              "format=gbrp16le,lut3d=file=/w/baked-1.cube:interp=tetrahedral,eq=contrast=1.2000," +
                  neutralTail);
    // Contrast on: the way into eq's YUV is the first conversion; off, the last scale's.
    const filters::GraphOptions hd{std::nullopt, QStringLiteral("bt709"), {}};
    // Starts with a colon to follow other scale options; mid(1) drops it where the matrix options
    // come first.
    const QString both = QStringLiteral(":in_color_matrix=bt709:out_color_matrix=bt709");
    EXPECT_EQ(filters::filterGraph(std::nullopt, Grade{0, 1.2, 1, 0}, std::nullopt, "yuv420p", hd),
              "format=gbrp16le,scale=" + both.mid(1) +
                  ",eq=contrast=1.2000,scale=trunc(iw/2)*2:trunc(ih/2)*2" + both + ",format=yuv420p");
    EXPECT_EQ(
        filters::filterGraph(std::nullopt, Grade{}, std::nullopt, "yuv420p",
                             {std::nullopt, QStringLiteral("smpte170m"), {}}),
        "format=gbrp16le,scale=trunc(iw/2)*2:trunc(ih/2)*2:in_color_matrix=bt601:out_color_matrix=bt601,"
        "format=yuv420p");
    // Untagged, or a matrix we do not convert by: ffmpeg's own reading (BT.601), as before.
    for (const char* untagged : {"", "unknown", "bt2020c", "gbr"}) {
        EXPECT_EQ(filters::filterGraph(std::nullopt, Grade{}, std::nullopt, "yuv420p",
                                       {std::nullopt, QString::fromLatin1(untagged), {}}),
                  "format=gbrp16le," + neutralTail)
            << untagged;
    }
    // Contrast is no RGB stage, so it alone leaves the list empty. Contrast with saturation is
    // still not worth a cube, while a white balance or a LUT is.
    EXPECT_EQ(filters::rgbStages(std::nullopt, Grade{0, 1.5, 1, 0}), QStringList());
    EXPECT_FALSE(filters::worthACube(std::nullopt, Grade{0, 1.5, 0.5, 0}));
    EXPECT_TRUE(filters::worthACube(std::nullopt, Grade{0, 1, 1, 20}));
    EXPECT_TRUE(filters::worthACube(QStringLiteral("/l.cube"), Grade{}));
}

} // namespace
