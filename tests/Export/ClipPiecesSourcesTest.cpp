#include "ClipPiecesFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using piecestest::frameHashes;
using testsupport::ClipSpec;
using testsupport::runTool;

namespace {

QJsonObject probeJson(const QString& file, const QStringList& what) {
    const auto out = runTool("ffprobe", QStringList{"-v", "error", "-of", "json"} + what + QStringList{file});
    return QJsonDocument::fromJson(out.value_or(QString()).toUtf8()).object();
}

// Each video frame's time as the file stores it, in order.
QStringList frameTimes(const QString& file) {
    QStringList times;
    const QJsonObject probe = probeJson(file, {"-select_streams", "v:0", "-show_entries", "frame=pts_time"});
    for (const QJsonValue& frame : probe["frames"].toArray()) {
        times << frame["pts_time"].toString();
    }
    return times;
}

double fileDuration(const QString& file) {
    const QJsonObject format = probeJson(file, {"-show_entries", "format=duration"})["format"].toObject();
    return format["duration"].toString().toDouble();
}

// Sources a camera writes that the plain generated clips do not show: a join's parts, a varying frame rate,
// HDR10 kept as it is.
class ClipPiecesSources : public piecestest::PiecesFixture {
protected:
    QString made(const QString& name, const QStringList& arguments) {
        const QString file = path(name);
        const bool ok =
            runTool("ffmpeg", QStringList{"-nostdin", "-v", "error", "-y"} + arguments << file).has_value();
        return ok ? file : QString();
    }
};

// A join converts each part long enough in pieces too, and the joined video is the one made of whole
// parts: every frame, the sound, and a part of another rate resampled to the join's on the same frames.
TEST_F(ClipPiecesSources, AJoinConvertsItsPartsInPiecesAsWholePartsWouldBe) {
    ClipSpec first;
    first.seconds = 4;
    const QString a = testsupport::makeClip(path("a.mp4"), first);
    ClipSpec second = first;
    second.seconds = 3;
    second.fps = 30;
    second.videoSource = QStringLiteral("testsrc");
    const QString b = testsupport::makeClip(path("b.mp4"), second);
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    const QList<ClipItem> clips{probed(a), probed(b)};

    const auto joined = [&](int pieces, const QString& folder) {
        ExportPlan p = plan(clips, pieces, folder);
        p.settings.concatenateClips = true;
        return p;
    };
    const auto whole = run(joined(1, "whole"));
    const auto pieces = run(joined(3, "pieces"));
    ASSERT_TRUE(whole.join && whole.join->output) << (whole.join ? whole.join->error.toStdString() : "");
    ASSERT_TRUE(pieces.join && pieces.join->output) << (pieces.join ? pieces.join->error.toStdString() : "");

    const QStringList expected = frameHashes(*whole.join->output, "v");
    ASSERT_EQ(expected.size(), 4 * 25 + 3 * 25);
    EXPECT_EQ(frameHashes(*pieces.join->output, "v"), expected);
    const QStringList sound = frameHashes(*whole.join->output, "a");
    EXPECT_FALSE(sound.isEmpty());
    EXPECT_EQ(frameHashes(*pieces.join->output, "a"), sound);
    EXPECT_EQ(frameTimes(*pieces.join->output), frameTimes(*whole.join->output));

    // Both parts were converted in three pieces each.
    const auto commands = dryRun(joined(3, "dry"));
    const qsizetype pieceCommands = std::count_if(commands.cbegin(), commands.cend(), [](const auto& c) {
        return c.first.join(' ').contains("-movie_timescale");
    });
    EXPECT_EQ(pieceCommands, 6);
}

// A clip of varying frame rate in pieces keeps every frame once, at the times the whole conversion gives
// it, and the same length.
TEST_F(ClipPiecesSources, AVariableRateClipKeepsEveryFrameAtItsTime) {
    // Frames dropped in an uneven pattern, the rest keeping their times: gaps of one to three frames.
    const QString source =
        made("vfr.mp4", {"-f",
                         "lavfi",
                         "-i",
                         "testsrc2=size=320x180:rate=30:duration=6",
                         "-f",
                         "lavfi",
                         "-i",
                         "sine=frequency=440:sample_rate=48000:duration=6",
                         "-vf",
                         "select='not(eq(mod(n\\,7)\\,3))*not(eq(mod(n\\,11)\\,5))*not(between(mod(n\\,37)\\,"
                         "20\\,21))'",
                         "-fps_mode",
                         "vfr",
                         "-c:v",
                         "libx264",
                         "-preset",
                         "ultrafast",
                         "-pix_fmt",
                         "yuv420p",
                         "-c:a",
                         "aac",
                         "-shortest"});
    ASSERT_FALSE(source.isEmpty());
    const ClipItem clip = probed(source);
    const QStringList sourceTimes = frameTimes(source);
    ASSERT_LT(sourceTimes.size(), 160) << "the source's frames are not dropped";

    const auto whole = convert(plan({clip}, 1, "whole"));
    const auto pieces = convert(plan({clip}, 3, "pieces"));
    ASSERT_TRUE(whole && pieces);
    ASSERT_EQ(whole->outcome, ExportRun::ClipOutcome::converted) << whole->error.toStdString();
    ASSERT_EQ(pieces->outcome, ExportRun::ClipOutcome::converted) << pieces->error.toStdString();

    const QStringList expected = frameHashes(whole->output, "v");
    EXPECT_EQ(expected.size(), sourceTimes.size());
    EXPECT_EQ(frameHashes(pieces->output, "v"), expected);
    EXPECT_EQ(frameTimes(pieces->output), frameTimes(whole->output));
    EXPECT_NEAR(fileDuration(pieces->output), fileDuration(whole->output), 0.0015);
}

// HDR10 kept in 10 bits: the joined file carries the source's tags, and every piece starts with the
// mastering display and content light of the source, as the whole conversion's first frame does.
TEST_F(ClipPiecesSources, KeptHdrCarriesItsTagsAndMasteringMetadataIntoEveryPiece) {
    const QString masterDisplay = "G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)L(10000000,50)";
    const QString source =
        made("pq.mp4",
             {"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=25:duration=3", "-vf", "format=yuv420p10le",
              "-c:v", "libx265", "-preset", "ultrafast", "-x265-params",
              "log-level=error:hdr10=1:repeat-headers=1:max-cll=1000,400:master-display=" + masterDisplay,
              "-colorspace", "bt2020nc", "-color_primaries", "bt2020", "-color_trc", "smpte2084"});
    ASSERT_FALSE(source.isEmpty());
    const ClipItem clip = probed(source);
    ASSERT_TRUE(clip.colour.isHdr());
    ASSERT_EQ(clip.colour.masteringDisplay, masterDisplay);

    const auto hdr = [&](int pieces, const QString& folder) {
        ExportPlan p = plan({clip}, pieces, folder, VideoCodec::hevc);
        p.settings.keepHdr = true;
        return p;
    };
    const auto whole = convert(hdr(1, "whole"));
    const auto pieces = convert(hdr(3, "pieces"));
    ASSERT_TRUE(whole && pieces);
    ASSERT_EQ(whole->outcome, ExportRun::ClipOutcome::converted) << whole->error.toStdString();
    ASSERT_EQ(pieces->outcome, ExportRun::ClipOutcome::converted) << pieces->error.toStdString();

    const QStringList fields{"-select_streams", "v:0", "-show_entries",
                             "stream=codec_name,profile,pix_fmt,color_space,color_primaries,color_transfer,"
                             "color_range:stream_side_data"};
    const QJsonObject stream = probeJson(pieces->output, fields)["streams"].toArray().first().toObject();
    EXPECT_EQ(stream, probeJson(whole->output, fields)["streams"].toArray().first().toObject());
    EXPECT_EQ(stream["pix_fmt"].toString(), "yuv420p10le");
    EXPECT_EQ(stream["profile"].toString(), "Main 10");
    EXPECT_EQ(stream["color_transfer"].toString(), "smpte2084");
    EXPECT_EQ(stream["color_primaries"].toString(), "bt2020");

    // The side data of the frames that start a piece (its keyframes), against the whole file's first.
    const auto keyframeSideData = [&](const QString& file) {
        QList<QJsonArray> found;
        const QJsonObject frames =
            probeJson(file, {"-select_streams", "v:0", "-show_entries", "frame=key_frame:frame_side_data"});
        for (const QJsonValue& frame : frames["frames"].toArray()) {
            if (frame["key_frame"].toInt() != 1) {
                continue;
            }
            // The encoder's own notes (user data) come with the first frame alone.
            QJsonArray hdr;
            for (const QJsonValue& sideData : frame["side_data_list"].toArray()) {
                if (!sideData["side_data_type"].toString().contains("User Data")) {
                    hdr << sideData;
                }
            }
            found << hdr;
        }
        return found;
    };
    const QList<QJsonArray> wholeKeys = keyframeSideData(whole->output);
    const QList<QJsonArray> pieceKeys = keyframeSideData(pieces->output);
    ASSERT_FALSE(wholeKeys.isEmpty());
    const QString first = QJsonDocument(wholeKeys.first()).toJson(QJsonDocument::Compact);
    EXPECT_TRUE(first.contains("\"max_luminance\":\"10000000/10000\"")) << first.toStdString();
    EXPECT_TRUE(first.contains("\"max_content\":1000")) << first.toStdString();
    ASSERT_GE(pieceKeys.size(), 3);
    for (const QJsonArray& sideData : pieceKeys) {
        EXPECT_EQ(sideData, wholeKeys.first());
    }
    EXPECT_EQ(frameHashes(pieces->output, "v").size(), frameHashes(whole->output, "v").size());
}

} // namespace
