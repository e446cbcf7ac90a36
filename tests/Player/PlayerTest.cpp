/*
 * Drives a real ClipPreviewPlayer over small clips made with ffmpeg and checks loading, seeking,
 * time and end reports, logging and drawing. Clips makes each file on first use and shares it
 * between tests, while each test has its own player. Loads and seeks finish asynchronously, so
 * tests wait with await, waitUntil or seekAndSettle, which keep events flowing. A seek counts as
 * landed once timeUpdatesSuppressed() turns false. To show that something does not happen, a test
 * spins for a while and then checks its counter.
 */
#include "Player/ClipPreviewPlayer.h"

#include "Models/ClipItem.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>
#include <mpv/render.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using testsupport::await;
using testsupport::waitUntil;

namespace {

// One frame at 25 fps.
constexpr double frame = 0.04;

// Clips the tests here share, each made with ffmpeg's lavfi sources on first use:
//   <name>      1 s 320x180 25 fps testsrc2 with a 440 Hz tone (no audio in WebM), codecs below
//   long.mp4    the same as H.264, 2 s, for playback at real speed
//   mpegts-inside.mp4  MPEG-TS, 10 s, keyframes every 2 s, under another name
//   image.mp4   one PNG frame under a video name
//   audio.mp4   the tone alone, AAC
//   cut.mp4     the first 20000 bytes of h264.mp4 (its index is at the end)
//   empty.mp4   zero bytes
//   list.mp4    an M3U text naming h264.mp4 and a network address
class Clips {
public:
    // One instance for the whole run, so a clip is encoded once however many tests use it; the
    // temporary directory goes with it at exit.
    static Clips& shared() {
        static Clips clips;
        return clips;
    }

    QString path(const QString& name) {
        const QString file = dir_.filePath(name);
        if (!made_.contains(name)) {
            // Marked before it is made, so each name is tried once. A failed attempt is not
            // repeated and the path then leads to no file.
            made_.insert(name);
            make(name, file);
        }
        return file;
    }
    QUrl url(const QString& name) { return QUrl::fromLocalFile(path(name)); }

private:
    // A name without a branch here, such as missing.mp4, makes nothing, and its test relies on
    // that. Clips built from h264.mp4 ask path() for it, so it exists first whatever the order of
    // the tests.
    void make(const QString& name, const QString& file) {
        using testsupport::ClipSpec;
        using testsupport::makeClip;
        const auto spec = [](QStringList codec, bool audio = true, double seconds = 1.0) {
            ClipSpec s;
            s.codecArgs = std::move(codec);
            s.audio = audio;
            s.seconds = seconds;
            return s;
        };
        const QStringList x264{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-preset", "ultrafast"};
        // The codec arguments are the same for both; only the file name differs, and ffmpeg picks
        // the container from it.
        if (name == "h264.mp4" || name == "mpegts.ts") {
            makeClip(file, spec(x264));
        } else if (name == "long.mp4") {
            makeClip(file, spec(x264, true, 2.0));
        } else if (name == "hevc.mp4") {
            makeClip(file, spec({"-c:v", "libx265", "-pix_fmt", "yuv420p", "-preset", "ultrafast",
                                 "-x265-params", "log-level=error"}));
        } else if (name == "vp9.webm") {
            makeClip(file, spec({"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8"}, false));
        } else if (name == "prores.mov") {
            makeClip(file, spec({"-c:v", "prores_ks"}));
        } else if (name == "mpegts-inside.mp4") {
            // Read straight from the file, its seeks must find their way back by themselves.
            auto gop = x264;
            // 50 frames at 25 fps put a keyframe every 2 s, so most seeks must decode forward from
            // an earlier one. The explicit format overrides the mp4 in the name.
            gop << "-g"
                << "50"
                << "-f"
                << "mpegts";
            makeClip(file, spec(gop, true, 10.0));
        } else if (name == "image.mp4") {
            // Written under its own suffix so that ffmpeg makes a PNG, and renamed afterwards.
            const QString png = dir_.filePath("image.png");
            testsupport::runTool("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                            "testsrc2=size=320x180", "-frames:v", "1", png});
            QFile::rename(png, file);
        } else if (name == "audio.mp4") {
            testsupport::runTool("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                            "sine=duration=1", "-c:a", "aac", file});
        } else if (name == "cut.mp4") {
            QFile whole(path("h264.mp4"));
            QFile cut(file);
            if (whole.open(QIODevice::ReadOnly) && cut.open(QIODevice::WriteOnly)) {
                cut.write(whole.read(20000));
            }
        } else if (name == "empty.mp4") {
            QFile empty(file);
            empty.open(QIODevice::WriteOnly);
        } else if (name == "list.mp4") {
            QFile list(file);
            if (list.open(QIODevice::WriteOnly)) {
                // The first entry is a playable clip, so a player that followed the list would
                // load it and fail the test.
                list.write("#EXTM3U\n" + path("h264.mp4").toUtf8() + "\nhttp://127.0.0.1:9/clip.mp4\n");
            }
        }
    }

    QTemporaryDir dir_;
    QSet<QString> made_;
};

// Players that no view draws; untimed ones run faster than real time.
std::unique_ptr<ClipPreviewPlayer> makePlayer(bool untimed, bool usesGPUPreview = false) {
    // The null output spares the tests a sound device. Tests that measure reports against the
    // clock must pass false for untimed.
    ClipPreviewPlayer::MpvOptions options{{"ao", "null"}};
    if (untimed) {
        options << qMakePair(QByteArray("untimed"), QByteArray("yes"))
                << qMakePair(QByteArray("ao-null-untimed"), QByteArray("yes"));
    }
    return std::make_unique<ClipPreviewPlayer>(usesGPUPreview, nullptr, options);
}

// Seeks and waits until the seek has landed (time reports allowed again).
bool seekAndSettle(ClipPreviewPlayer& player, double seconds) {
    player.seek(seconds);
    return waitUntil([&] { return !player.timeUpdatesSuppressed(); }, 5000);
}

// Waits without blocking: events are still delivered meanwhile. The extra second in the limit lets
// the timer, not the limit, end the wait.
void spin(int ms) {
    QElapsedTimer timer;
    timer.start();
    waitUntil([&] { return timer.elapsed() >= ms; }, ms + 1000);
}

// --- Loading and seeking, per format -----------------------------------------------------------------

class PlayableFormat : public ::testing::TestWithParam<const char*> {};

// Presentation times of a clip's video frames from the start of the file, as ffprobe reads them.
std::vector<double> frameTimes(const QString& path) {
    // A file's own clock need not start at 0, MPEG-TS being the usual case, so the start is
    // subtracted to match the player's positions.
    const auto start = testsupport::runTool(
        "ffprobe", {"-v", "error", "-show_entries", "format=start_time", "-of", "csv=p=0", path});
    const auto times =
        testsupport::runTool("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                         "frame=pts_time", "-of", "csv=p=0", path});
    std::vector<double> result;
    if (!start || !times) {
        // If ffprobe fails the list is empty, which the caller's check on the number of frames
        // catches.
        return result;
    }
    const double origin = start->trimmed().toDouble();
    for (const QString& line : times->split('\n', Qt::SkipEmptyParts)) {
        // Some frames carry side data, printed after a comma.
        result.push_back(line.section(',', 0, 0).trimmed().toDouble() - origin);
    }
    // The search for the expected frame is a binary one and needs rising times.
    std::sort(result.begin(), result.end());
    return result;
}

TEST_P(PlayableFormat, LoadsLiveAndSeeksToTheFrameAskedFor) {
    const QString name = GetParam();
    const auto frames = frameTimes(Clips::shared().path(name));
    ASSERT_GE(frames.size(), 20u);

    auto player = makePlayer(true);
    const QUuid before = player->loadID();
    ASSERT_TRUE(await(player->load(Clips::shared().url(name))));
    EXPECT_TRUE(player->hasItem());
    EXPECT_NE(player->loadID(), before);
    EXPECT_FALSE(player->timeUpdatesSuppressed());

    // The frame shown is the first one at or after the time, as ffmpeg's trimming picks it: on a frame's
    // own time, between two frames, backwards, at the start and near the end.
    const size_t last = frames.size() - 1;
    // For a 25-frame clip, frames[12] + 0.01 is 0.49 and must land on 0.52. In the 10 s clip the
    // last index is 249, so the 45 per cent entry is frame 112 at 4.48 s, between the keyframes at
    // 4 and 6.
    const std::vector<double> targets{frames[10],         frames[12] + 0.01,       frames[3],       0.0,
                                      frames[20] - 0.005, frames[last * 45 / 100], frames[last - 1]};
    for (const double target : targets) {
        // The small allowance keeps a target equal to a frame's time from slipping to the next
        // frame through rounding.
        const double expected = *std::lower_bound(frames.begin(), frames.end(), target - 1e-6);
        ASSERT_TRUE(seekAndSettle(*player, target)) << target;
        // On a loaded machine mpv may report the requested time for a moment before the frame's own.
        waitUntil(
            [&] {
                const auto now = player->position();
                return now && std::any_of(frames.begin(), frames.end(),
                                          [&](double frame) { return std::abs(*now - frame) <= 0.002; });
            },
            1000);
        // The wait above is not asserted. If the time never settles on a frame, the comparison
        // below fails and shows the value.
        const auto position = player->position();
        ASSERT_TRUE(position.has_value());
        EXPECT_NEAR(*position, expected, 0.002) << name.toStdString() << " seek to " << target;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, PlayableFormat,
                         ::testing::Values("h264.mp4", "hevc.mp4", "vp9.webm", "prores.mov", "mpegts.ts",
                                           "mpegts-inside.mp4"),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // mpegts-inside.mp4 becomes mpegts_inside_mp4.
                             return QString(info.param).replace('.', '_').replace('-', '_').toStdString();
                         });

class UnplayableFile : public ::testing::TestWithParam<const char*> {};

TEST_P(UnplayableFile, LoadsFalseAndLeavesThePlayerEmpty) {
    auto player = makePlayer(true);
    // A good clip goes in first, so the failed load has to clear an item that was there.
    ASSERT_TRUE(await(player->load(Clips::shared().url("h264.mp4"))));
    const QUuid loaded = player->loadID();
    int reports = 0;
    QObject::connect(player.get(), &ClipPreviewPlayer::timeReported, [&](double) { ++reports; });

    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(await(player->load(Clips::shared().url(GetParam()))));
    // The refusal must come from looking at the file, not from the load running into its time
    // limit.
    EXPECT_LT(timer.elapsed(), ClipPreviewPlayer::defaultLoadTimeoutMs);
    EXPECT_FALSE(player->hasItem());
    // The ID belongs to the last load that worked, and a failed one leaves it alone.
    EXPECT_EQ(player->loadID(), loaded);
    EXPECT_FALSE(player->timeUpdatesSuppressed());

    // Nothing left to play, seek or report.
    player->play();
    player->seek(0.5);
    // With no item a seek has nothing to wait for; holding reports back here would never end.
    EXPECT_FALSE(player->timeUpdatesSuppressed());
    spin(150);
    EXPECT_EQ(reports, 0);
    EXPECT_FALSE(player->position().has_value());
}

INSTANTIATE_TEST_SUITE_P(BadFiles, UnplayableFile,
                         ::testing::Values("image.mp4", "audio.mp4", "cut.mp4", "empty.mp4", "missing.mp4",
                                           "list.mp4"),
                         [](const auto& info) {
                             return QString(info.param).replace('.', '_').replace('-', '_').toStdString();
                         });

TEST(ClipPreviewPlayer, RefusesWhatIsNotALocalFile) {
    auto player = makePlayer(true);
    // A remote address and an empty URL both finish with false, so a caller waiting on the result
    // is not left hanging.
    EXPECT_FALSE(await(player->load(QUrl(QStringLiteral("http://127.0.0.1:9/clip.mp4")))));
    EXPECT_FALSE(await(player->load(QUrl())));
    EXPECT_FALSE(player->hasItem());
}

TEST(ClipPreviewPlayer, GivesUpOnAFileThatNeverAnswersWithoutBlocking) {
    // A named pipe with no writer: opening it waits forever.
    QTemporaryDir dir;
    const QString pipe = dir.filePath("clip.mp4");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    auto player = makePlayer(true);
    player->setLoadTimeout(500);
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    // 500 ms hold about 25 ticks of 20 ms. Asking for 10 leaves room for a slow machine but still
    // fails if load blocks the thread.
    ticker.start(20);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(await(player->load(QUrl::fromLocalFile(pipe))));
    // A little under the limit of 500, to allow for coarse timers.
    EXPECT_GE(timer.elapsed(), 450);
    EXPECT_GE(ticks, 10) << "the event loop kept running meanwhile";
    EXPECT_FALSE(player->hasItem());
    EXPECT_FALSE(player->timeUpdatesSuppressed());

    // The stuck open was abandoned: the next clip loads.
    EXPECT_TRUE(await(player->load(Clips::shared().url("h264.mp4"))));
}

TEST(ClipPreviewPlayer, ALaterLoadOvertakesAnEarlierOne) {
    auto player = makePlayer(true);
    auto first = player->load(Clips::shared().url("h264.mp4"));
    auto second = player->load(Clips::shared().url("vp9.webm"));
    // The overtaken load must still finish, with false; a result that never came would leave its
    // caller waiting.
    EXPECT_FALSE(await(std::move(first)));
    EXPECT_TRUE(await(std::move(second)));
    EXPECT_TRUE(player->hasItem());

    // An unload overtakes a load too.
    auto third = player->load(Clips::shared().url("h264.mp4"));
    player->unload();
    EXPECT_FALSE(await(std::move(third)));
    // Gives late events of the dropped load time to arrive, as they must not bring the item back.
    spin(100);
    EXPECT_FALSE(player->hasItem());
}

TEST(ClipPreviewPlayer, SeekClampsOddTimesAndIgnoresWhatCannotBeReached) {
    auto player = makePlayer(true);
    player->seek(0.5); // no item yet
    EXPECT_FALSE(player->timeUpdatesSuppressed());

    ASSERT_TRUE(await(player->load(Clips::shared().url("h264.mp4"))));
    for (const double odd : {-3.0, -std::numeric_limits<double>::infinity(), std::nan("")}) {
        // Moving to 0.6 first makes the landing at 0 a real seek and not the place where the
        // player already was.
        ASSERT_TRUE(seekAndSettle(*player, 0.6));
        ASSERT_TRUE(seekAndSettle(*player, odd)) << odd;
        EXPECT_NEAR(player->position().value_or(-1), 0.0, 0.002) << odd;
    }
    ASSERT_TRUE(seekAndSettle(*player, 0.6));
    player->seek(std::numeric_limits<double>::infinity());
    // Unlike the odd times above, positive infinity is not clamped: no seek starts and the
    // position stays at 0.6.
    EXPECT_FALSE(player->timeUpdatesSuppressed());
    spin(100);
    EXPECT_NEAR(player->position().value_or(-1), 0.6, 0.002);
}

// --- Time reports -------------------------------------------------------------------------------------

TEST(ClipPreviewPlayer, ReportsTimeWhilePlayingAndNoneOfAnOldItemOnceALoadBegins) {
    // Played at real speed, because the number of reports is compared with elapsed time.
    auto player = makePlayer(false);
    ASSERT_TRUE(await(player->load(Clips::shared().url("long.mp4"))));
    std::vector<double> reports;
    QObject::connect(player.get(), &ClipPreviewPlayer::timeReported, [&](double t) { reports.push_back(t); });

    spin(100);
    EXPECT_TRUE(reports.empty()) << "no reports while paused";

    player->play();
    EXPECT_TRUE(player->isPlaying());
    // 400 ms at 25 fps is 10 frames, so the bounds of 6 and 16 allow for a slow start and uneven
    // timing.
    spin(400);
    // About one a frame of the 25 fps clip, moving forward.
    EXPECT_GE(reports.size(), 6u);
    EXPECT_LE(reports.size(), 16u);
    for (size_t i = 1; i < reports.size(); ++i) {
        EXPECT_GE(reports[i], reports[i - 1]);
    }

    player->pause();
    const size_t afterPause = reports.size();
    spin(150);
    EXPECT_EQ(reports.size(), afterPause);

    player->play();
    spin(100);
    const size_t atLoad = reports.size();
    auto load = player->load(Clips::shared().url("h264.mp4"));
    // Checked before the load is awaited: playback and reports stop in the call itself, so no time
    // of the old clip can be taken for one of the new.
    EXPECT_FALSE(player->isPlaying());
    EXPECT_TRUE(player->timeUpdatesSuppressed());
    ASSERT_TRUE(await(std::move(load)));
    spin(150);
    EXPECT_EQ(reports.size(), atLoad) << "the new clip waits paused at its start";
}

TEST(ClipPreviewPlayer, ThreeQuickSeeksKeepReportsOffUntilTheLastLands) {
    auto player = makePlayer(false);
    ASSERT_TRUE(await(player->load(Clips::shared().url("long.mp4"))));
    std::vector<double> reports;
    QObject::connect(player.get(), &ClipPreviewPlayer::timeReported, [&](double t) { reports.push_back(t); });
    player->play();
    ASSERT_TRUE(waitUntil([&] { return !reports.empty(); }, 3000));

    // Issued faster than mpv lands them: the earlier seeks complete (and their completions are
    // delivered) while the last one is still pending, and none of them may let a report through.
    reports.clear();
    player->seek(0.2);
    // This blocks the thread, unlike spin, so mpv gets 40 ms to work on the seek while the event
    // loop here stands still.
    QThread::msleep(40);
    player->seek(0.6);
    QThread::msleep(40);
    player->seek(1.2);
    EXPECT_TRUE(player->timeUpdatesSuppressed());
    bool clearedEarly = false;
    ASSERT_TRUE(waitUntil(
        [&] {
            if (player->timeUpdatesSuppressed()) {
                return false;
            }
            // Read in the same check that first sees reports allowed. Had an earlier seek released
            // them, the position would still be near 0.2 or 0.6.
            clearedEarly = player->position().value_or(0) < 1.2 - 0.002;
            return true;
        },
        5000));
    EXPECT_FALSE(clearedEarly);
    spin(150);
    ASSERT_FALSE(reports.empty());
    for (const double t : reports) {
        EXPECT_GE(t, 1.2 - 0.002) << "a report before the last seek landed";
    }
}

// --- End of the item ------------------------------------------------------------------------------------

TEST(ClipPreviewPlayer, ReportsTheEndOncePerPlayThrough) {
    auto player = makePlayer(true);
    ASSERT_TRUE(await(player->load(Clips::shared().url("h264.mp4"))));
    int ends = 0;
    QObject::connect(player.get(), &ClipPreviewPlayer::ended, [&] { ++ends; });

    player->play();
    ASSERT_TRUE(waitUntil([&] { return ends == 1; }, 5000));
    // Time for a second report of the same end, which would raise the count.
    spin(150);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(player->isPlaying());

    // The player stands at the end after the first run, so it has to go back before it can play
    // through again.
    ASSERT_TRUE(seekAndSettle(*player, 0));
    player->play();
    ASSERT_TRUE(waitUntil([&] { return ends == 2; }, 5000));
    spin(150);
    EXPECT_EQ(ends, 2);
}

TEST(ClipPreviewPlayer, NoEndReportForAnItemThatWasDropped) {
    auto player = makePlayer(false);
    int ends = 0;
    QObject::connect(player.get(), &ClipPreviewPlayer::ended, [&] { ++ends; });

    ASSERT_TRUE(await(player->load(Clips::shared().url("h264.mp4"))));
    // 1.0 - 3 x 0.04 is 0.88 s, so the end is about 120 ms of playback away and the 300 ms spin
    // would see it if the item were still playing.
    ASSERT_TRUE(seekAndSettle(*player, 1.0 - 3 * frame));
    player->play();
    player->unload();
    EXPECT_FALSE(player->hasItem());
    spin(300);
    EXPECT_EQ(ends, 0);

    ASSERT_TRUE(await(player->load(Clips::shared().url("h264.mp4"))));
    ASSERT_TRUE(seekAndSettle(*player, 1.0 - 3 * frame));
    player->play();
    // The other way to drop an item: a new clip takes its place. That one stays paused, so no end
    // of its own can be counted.
    ASSERT_TRUE(await(player->load(Clips::shared().url("hevc.mp4"))));
    spin(300);
    EXPECT_EQ(ends, 0);
}

// --- Output, audio and messages
// ------------------------------------------------------------------------------

TEST(ClipPreviewPlayer, PlaysWithTheDefaultAudioOutputWhereThereIsNoDevice) {
    // No "ao" given: mpv falls back to no audio output rather than failing the clip.
    ClipPreviewPlayer player(false, nullptr, {{"untimed", "yes"}, {"ao-null-untimed", "yes"}});
    // This player is built directly because makePlayer always sets the audio output.
    ASSERT_TRUE(await(player.load(Clips::shared().url("h264.mp4"))));
    bool ended = false;
    QObject::connect(&player, &ClipPreviewPlayer::ended, [&] { ended = true; });
    player.play();
    EXPECT_TRUE(waitUntil([&] { return ended; }, 5000));
}

// Captures what this process writes to its standard output and error meanwhile.
class TerminalCapture {
public:
    // Redirects file descriptors 1 and 2 themselves, so text written by the C libraries is caught
    // as well as Qt's. Flushing first keeps older buffered text out of the file; the two
    // duplicates remember where output went before.
    TerminalCapture() {
        file_.open();
        fflush(stdout);
        fflush(stderr);
        savedOut_ = dup(1);
        savedErr_ = dup(2);
        dup2(file_.handle(), 1);
        dup2(file_.handle(), 2);
    }
    // Call it once per capture, since it closes the saved descriptors. The flush comes before they
    // are restored, otherwise buffered text would go to the real terminal and be missed.
    QByteArray finish() {
        fflush(stdout);
        fflush(stderr);
        dup2(savedOut_, 1);
        dup2(savedErr_, 2);
        close(savedOut_);
        close(savedErr_);
        // The redirected descriptors share the file's offset, which stands after the last write,
        // so reading has to start over from 0.
        file_.seek(0);
        return file_.readAll();
    }

private:
    QTemporaryFile file_;
    int savedOut_ = -1;
    int savedErr_ = -1;
};

// Kept outside the test because Qt takes a plain function as message handler, which cannot capture
// local variables.
QStringList mpvMessages;
// Messages of other categories are dropped while this is installed, so they do not end up in the
// captured output.
void recordMessage(QtMsgType, const QMessageLogContext& context, const QString& message) {
    if (qstrcmp(context.category, "loomcut.mpv") == 0) {
        mpvMessages << message;
    }
}

TEST(ClipPreviewPlayer, KeepsMpvOffTheTerminalAndRoutesItsErrorsThroughOurLog) {
    mpvMessages.clear();
    const auto previous = qInstallMessageHandler(recordMessage);
    TerminalCapture capture;
    {
        // The inner block destroys the player before the capture ends, so anything written while
        // it shuts down is caught too.
        auto player = makePlayer(true);
        EXPECT_FALSE(await(player->load(Clips::shared().url("cut.mp4"))));
        EXPECT_TRUE(await(player->load(Clips::shared().url("h264.mp4"))));
        player->play();
        // The condition is never met, so this just runs the event loop for 200 ms of playback.
        waitUntil([] { return false; }, 200);
    }
    const QByteArray terminal = capture.finish();
    qInstallMessageHandler(previous);
    // Checked after the terminal is restored, so that a failure message can be seen.
    EXPECT_TRUE(terminal.isEmpty()) << terminal.toStdString();
    // The cut clip fails to load, which gives mpv an error to log.
    EXPECT_FALSE(mpvMessages.isEmpty());
}

// --- GPU view hook ----------------------------------------------------------------------------------------

TEST(ClipPreviewPlayer, HandsFramesToAnAttachedRenderContext) {
    mpv_render_param software[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
                                   {MPV_RENDER_PARAM_INVALID, nullptr}};
    auto player = makePlayer(true, true);
    EXPECT_EQ(player->renderContext(), nullptr) << "nothing is drawn until a view asks";
    ASSERT_TRUE(player->attachRenderContext(software));
    // The refused second call must leave the first context working, since the rest of the test
    // draws with it.
    EXPECT_FALSE(player->attachRenderContext(software)) << "one context at a time";
    int frames = 0;
    QObject::connect(player.get(), &ClipPreviewPlayer::frameReady, [&] { ++frames; });
    ASSERT_TRUE(await(player->load(Clips::shared().url("h264.mp4"))));
    ASSERT_TRUE(seekAndSettle(*player, 0.5));
    // The counter runs from before the load, so this only shows that a frame has been announced;
    // the seek above has already settled at 0.5.
    ASSERT_TRUE(waitUntil([&] { return frames > 0; }, 5000));

    // Draw the current frame into memory the way the software path of the view does.
    int size[2] = {320, 180};
    // Four bytes a pixel: 1280 bytes a row and 180 rows.
    size_t stride = 320 * 4;
    std::vector<unsigned char> pixels(stride * 180, 0);
    mpv_render_param target[] = {{MPV_RENDER_PARAM_SW_SIZE, size},
                                 {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>("rgb0")},
                                 {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                 {MPV_RENDER_PARAM_SW_POINTER, pixels.data()},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    ASSERT_GE(mpv_render_context_render(player->renderContext(), target), 0);
    // testsrc2 is colourful all over: most pixels are far from black.
    int lit = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        // The three channels add up to at most 765, so 60 is still very dark. The fourth byte is
        // padding and is left out.
        lit += pixels[i] + pixels[i + 1] + pixels[i + 2] > 60 ? 1 : 0;
    }
    // More than 28800 of the 57600 pixels must be lit, which the zeroed buffer would fail if
    // nothing had been drawn.
    EXPECT_GT(lit, 320 * 180 / 2);

    // The end is still reported while a view draws.
    bool ended = false;
    QObject::connect(player.get(), &ClipPreviewPlayer::ended, [&] { ended = true; });
    player->play();
    EXPECT_TRUE(waitUntil([&] { return ended; }, 5000));
    // Released while the player still exists, as mpv wants a render context freed before its core
    // is destroyed.
    player->detachRenderContext();
    EXPECT_EQ(player->renderContext(), nullptr);
}

} // namespace
