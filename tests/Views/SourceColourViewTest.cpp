// An HDR clip in the window: its row says what is done with it, and the preview shows it as its SDR twin.
#include "App/LookController.h"
#include "WindowTestSupport.h"

#include "App/PreviewClock.h"
#include "App/PreviewController.h"
#include "Views/ClipRowDelegate.h"
#include "Views/GradedPreviewView.h"
#include "Views/InspectorCards.h"
#include "Views/MainWindow.h"
#include "Views/PreviewPane.h"
#include "Views/TextLabel.h"

#include <QTest>

#include <cmath>
#include <cstdio>

namespace {

double meanLevel(const QImage& picture) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    double sum = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* line = rgb.constScanLine(y);
        for (int x = 0; x < rgb.width() * 3; ++x) {
            sum += line[x];
        }
    }
    return sum / (double(rgb.width()) * rgb.height() * 3);
}

// How far the levels spread about their mean (their standard deviation): a flat picture spreads less.
double spread(const QImage& picture) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    const double mean = meanLevel(rgb);
    double sum = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* line = rgb.constScanLine(y);
        for (int x = 0; x < rgb.width() * 3; ++x) {
            sum += (line[x] - mean) * (line[x] - mean);
        }
    }
    return std::sqrt(sum / (double(rgb.width()) * rgb.height() * 3));
}

// The pane's picture once the clip is chosen and a new frame of it is on the screen.
// Bars held below the tone curve's knee, so that the SDR picture of the PQ clip is the twin's own.
const QString dim = QStringLiteral("lutrgb=r=val*0.55:g=val*0.55:b=val*0.55");

// The dimmed bars as BT.709 SDR, tagged so.
QStringList sdrTwinArguments() {
    return {"-vf",
            dim + ",scale=out_color_matrix=bt709,format=yuv420p",
            "-c:v",
            "libx264",
            "-colorspace",
            "bt709",
            "-color_primaries",
            "bt709",
            "-color_trc",
            "bt709"};
}

// The filters that turn the dimmed bars into PQ BT.2020 10-bit pixels.
QString toPq() {
    return dim + ",setparams=color_trc=bt709:color_primaries=bt709,zscale=t=linear:npl=100,"
                 "format=gbrpf32le,zscale=p=bt2020:t=smpte2084:m=bt2020nc:npl=100,format=yuv420p10le";
}

QImage shownPicture(AppModel& model, PreviewPane& pane, const ClipItem& clip) {
    model.selectClip(clip.id);
    EXPECT_TRUE(testsupport::waitUntil([&] { return model.preview().clock().isPlayable(); }, 20000));
    const auto frames = pane.liveView() ? pane.liveView()->presentedFrames() : 0;
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return pane.liveView() && pane.liveView()->presentedFrames() > frames; }, 10000));
    QTest::qWait(300);
    return pane.picture()->grab().toImage();
}

TEST_F(WindowTest, AnHdrClipIsPreviewedAsItsSdrTwinAndItsRowSaysSo) {
    testsupport::ClipSpec twinSpec;
    twinSpec.videoSource = "smptehdbars";
    twinSpec.audio = false;
    twinSpec.codecArgs = sdrTwinArguments();
    testsupport::ClipSpec pqSpec = twinSpec;
    pqSpec.codecArgs = {"-vf",         toPq(),         "-c:v",
                        "libx265",     "-x265-params", "log-level=error",
                        "-colorspace", "bt2020nc",     "-color_primaries",
                        "bt2020",      "-color_trc",   "smpte2084"};
    addAndProbe({clip("Sunset HDR.mkv", pqSpec), clip("Sunset SDR.mp4", twinSpec)});
    ASSERT_EQ(model->clips().size(), 2);
    const ClipItem pq = model->clips().first();
    EXPECT_TRUE(ClipRowDelegate::detailTexts(pq).join(' ').contains("HDR (PQ) — graded and exported as SDR"));
    EXPECT_TRUE(ClipRowDelegate::detailTexts(pq).join(' ').contains("10-bit"));
    EXPECT_FALSE(ClipRowDelegate::detailTexts(model->clips().last()).join(' ').contains("HDR"));

    PreviewPane* pane = window->findChild<PreviewPane*>();
    ASSERT_NE(pane, nullptr);
    const auto shown = [&](const ClipItem& clip) { return shownPicture(*model, *pane, clip); };
    const double twin = meanLevel(shown(model->clips().last()));
    const double hdr = meanLevel(shown(pq));
    EXPECT_NEAR(hdr, twin, 3.0);
    const auto* adjustments = window->findChild<AdjustmentsSection*>();
    ASSERT_NE(adjustments, nullptr);
    EXPECT_TRUE(adjustments->clipColour()->text().startsWith("HDR (PQ) — graded and exported as SDR"));
    screenshotsInBothPalettes(window.get(), QStringLiteral("hdr-clip-previewed-as-sdr"));

    // The Export card's note: the depth the 10-bit clip gets with each codec, and a LUT on kept HDR.
    EncodeSettings settings = model->exporter().settings();
    settings.codec = VideoCodec::h264;
    model->exporter().setSettings(settings);
    EXPECT_TRUE(model->exporter().exportHint().contains("exported 8-bit with H.264"))
        << model->exporter().exportHint().toStdString();
    settings.codec = VideoCodec::hevc;
    settings.keepHdr = true;
    model->exporter().setSettings(settings);
    EXPECT_TRUE(model->exporter().exportHint().contains("exported 10-bit (Main10)"))
        << model->exporter().exportHint().toStdString();
    EXPECT_FALSE(model->exporter().exportHint().contains("LUT"));
    model->look().setLUT(
        QUrl::fromLocalFile(testsupport::testdataPath("luts/colour_foundry_colour_correct_4.cube")));
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return model->exporter().exportHint().contains("a LUT made for SDR"); }, 5000))
        << model->exporter().exportHint().toStdString();
}

// The same PQ picture as a clip that says it is ordinary BT.709 video: what the window showed of HDR clips
// before it read their transfer, the PQ signal drawn as it is, washed out and flat (the picture beside the
// one above).
TEST_F(WindowTest, APqPictureReadAsOrdinaryVideoIsWashedOut) {
    testsupport::ClipSpec rawSpec;
    rawSpec.videoSource = "smptehdbars";
    rawSpec.audio = false;
    rawSpec.codecArgs = {"-vf",
                         toPq() + ","
                                  "setparams=color_trc=bt709:color_primaries=bt709:colorspace=bt709",
                         "-c:v",
                         "libx265",
                         "-x265-params",
                         "log-level=error",
                         "-colorspace",
                         "bt709",
                         "-color_primaries",
                         "bt709",
                         "-color_trc",
                         "bt709"};
    testsupport::ClipSpec twinSpec = rawSpec;
    twinSpec.codecArgs = sdrTwinArguments();
    addAndProbe({clip("Sunset HDR.mkv", rawSpec), clip("Sunset SDR.mp4", twinSpec)});
    ASSERT_EQ(model->clips().size(), 2);
    const ClipItem raw = model->clips().first();
    EXPECT_FALSE(raw.colour.isHdr()) << "the clip must read as ordinary video";
    PreviewPane* pane = window->findChild<PreviewPane*>();
    ASSERT_NE(pane, nullptr);
    const auto shown = [&](const ClipItem& clip) { return shownPicture(*model, *pane, clip); };
    const double twin = spread(shown(model->clips().last()));
    const double washedOut = spread(shown(raw));
    std::printf("spread of the levels: the SDR twin %.1f, the PQ signal drawn as it is %.1f\n", twin,
                washedOut);
    EXPECT_LT(washedOut, twin * 0.8) << "the PQ signal lifts the darks and lowers the lights";
    screenshotsInBothPalettes(window.get(), QStringLiteral("hdr-clip-before-pq-handling"));
}

} // namespace
