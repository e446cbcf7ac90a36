// The preview player runs a clip's source filters (the export's deinterlacing and tone mapping) through
// mpv's lavfi bridge: what it draws of an HDR clip is what the export's stills show.
#include "Engine/FFmpegService.h"
#include "Player/ClipPreviewPlayer.h"

#include "Engine/FilterGraph.h"
#include "support/TestSupport.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <mpv/render.h>

#include <cmath>
#include <memory>
#include <vector>

using testsupport::await;
using testsupport::waitUntil;

namespace {

// No sound device is needed, and untimed playback does not wait for the clock.
std::unique_ptr<ClipPreviewPlayer> makePlayer() {
    return std::make_unique<ClipPreviewPlayer>(
        true, nullptr,
        ClipPreviewPlayer::MpvOptions{{"ao", "null"}, {"untimed", "yes"}, {"ao-null-untimed", "yes"}});
}

// A seek holds back time reports until it has landed, so their return is the sign that the new
// frame is in place.
bool seekAndSettle(ClipPreviewPlayer& player, double seconds) {
    player.seek(seconds);
    return waitUntil([&] { return !player.timeUpdatesSuppressed(); }, 5000);
}

// The frame a software render context draws at 160x90, as RGB.
std::vector<unsigned char> renderedFrame(const QUrl& url, const QStringList& sourceFilters) {
    // mpv reads such a list up to its INVALID entry, so the terminator must stay last.
    mpv_render_param software[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
                                   {MPV_RENDER_PARAM_INVALID, nullptr}};
    auto player = makePlayer();
    std::vector<unsigned char> pixels;
    // The context is attached before the load, so that the clip's frames have somewhere to go. An
    // empty result stands for any failure here.
    if (!player->attachRenderContext(software)) {
        return pixels;
    }
    int frames = 0;
    QObject::connect(player.get(), &ClipPreviewPlayer::frameReady, [&] { ++frames; });
    // The steps run in order and stop at the first that fails. A landed seek alone is not enough:
    // frameReady must have fired too, or there might be nothing to draw yet.
    if (!await(player->load(url, sourceFilters)) || !seekAndSettle(*player, 0.1) ||
        !waitUntil([&] { return frames > 0; }, 5000)) {
        return pixels;
    }
    // Half of the 320x180 clip on each side, so the aspect is the same and no black bars enter the
    // averages.
    int size[2] = {160, 90};
    size_t stride = 160 * 4;
    // The buffer gets its full 640 x 90 = 57600 bytes before its address goes into the list below;
    // resizing it later could move it.
    pixels.assign(stride * 90, 0);
    mpv_render_param target[] = {{MPV_RENDER_PARAM_SW_SIZE, size},
                                 {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>("rgb0")},
                                 {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                 {MPV_RENDER_PARAM_SW_POINTER, pixels.data()},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (mpv_render_context_render(player->renderContext(), target) < 0) {
        // A failed draw must not pass for a black picture, so the buffer is emptied and the
        // caller's size check fails.
        pixels.clear();
    }
    player->detachRenderContext();
    return pixels;
}

TEST(ClipPreviewPlayer, APqClipIsShownAsTheExportsStillsShowIt) {
    QTemporaryDir dir;
    const QString pq = dir.filePath("pq.mkv");
    // Ten frames of an ordinary BT.709 test picture, turned into linear light and then encoded as
    // 10-bit PQ with BT.2020 primaries. The tags are given to the encoder as well, so that the
    // file declares what it holds.
    ASSERT_TRUE(testsupport::runTool(
        "ffmpeg", {"-nostdin",
                   "-v",
                   "error",
                   "-f",
                   "lavfi",
                   "-i",
                   "testsrc2=size=320x180:rate=25:duration=0.4",
                   "-vf",
                   "format=yuv420p,setparams=color_trc=bt709:color_primaries=bt709:colorspace=bt709,"
                   "zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt2020:t=smpte2084:m=bt2020nc:npl=100,"
                   "format=yuv420p10le",
                   "-c:v",
                   "libx265",
                   "-x265-params",
                   "log-level=error",
                   "-colorspace",
                   "bt2020nc",
                   "-color_primaries",
                   "bt2020",
                   "-color_trc",
                   "smpte2084",
                   pq}));
    // Written by hand to match the tags of the fixture above.
    VideoColour colour;
    colour.transfer = "smpte2084";
    colour.primaries = "bt2020";
    colour.range = "tv";
    colour.bitDepth = 10;
    // One filter list serves both the still and the player, so a difference between the pictures
    // comes from how each side runs it.
    const QStringList filters = filters::sourceFilters("bt2020nc", colour, 320, 180);

    // The frame the export's filters make, as the stills show it.
    FFmpegService ffmpeg;
    const QString png = dir.filePath("still.png");
    ASSERT_TRUE(await(ffmpeg.extractFrame(pq, 0, png, 160, {}, filters)).ok());
    // Four bytes a pixel in the order red, green, blue, unused, like mpv's rgb0. A row is 640
    // bytes with no padding, so the whole image can be copied as one block.
    const QImage still = QImage(png).convertToFormat(QImage::Format_RGBX8888);
    ASSERT_EQ(still.size(), QSize(160, 90));
    std::vector<unsigned char> exported(still.constBits(), still.constBits() + still.sizeInBytes());

    const auto mapped = renderedFrame(QUrl::fromLocalFile(pq), filters);
    const auto signal = renderedFrame(QUrl::fromLocalFile(pq), {});
    // Both sizes are checked first because the comparison walks two buffers with one index; an
    // empty buffer from a failed render stops here.
    ASSERT_EQ(mapped.size(), exported.size());
    ASSERT_EQ(signal.size(), exported.size());
    // Whole-picture means, channel by channel: the two scalers place testsrc2's sharp edges differently.
    const auto meanDifference = [](const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
        // Signed differences are summed, so an edge that lands one pixel aside cancels out (+10
        // here, -10 there) while a shift of the whole picture adds up.
        double sums[3] = {0, 0, 0};
        for (size_t i = 0; i < a.size(); i += 4) {
            for (int c = 0; c < 3; ++c) {
                sums[c] += double(a[i + c]) - double(b[i + c]);
            }
        }
        const double pixels = double(a.size() / 4);
        // The average over three channels: red off by 6 everywhere with green and blue equal gives
        // 2, just within the limit below.
        return (std::abs(sums[0]) + std::abs(sums[1]) + std::abs(sums[2])) / pixels / 3;
    };
    EXPECT_LE(meanDifference(mapped, exported), 2.0);
    // The fixture holds what it should: unmapped, the PQ signal is far from the export's picture.
    EXPECT_GT(meanDifference(signal, exported), 10.0);
}

} // namespace
