/*
 * Picks the encoder an ffmpeg executable can run for a codec, by reading its encoder list and then
 * encoding one test frame with the hardware candidates that are listed and have their device.
 * choose() first lets recall() load kept answers, then claims a Pending entry: the caller that
 * creates it does the work through listing() and passesTrial() and finishes it, while later
 * callers wait on the same entry. pin() puts a named encoder into the same map after its own
 * checks. The entries sit in a Cache held by shared_ptr, so a coroutine with its own copy can
 * still reach them once the catalog is gone.
 */
#include "Engine/EncoderCatalog.h"

#include "Engine/EncoderCatalogCache.h"
#include "Engine/ToolRunner.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <vector>

using encoder_catalog::entryFor;
using encoder_catalog::Pending;

namespace {

EncoderChoice hardwareChoice(VideoCodec codec, const char* name, const char* label, bool vaapi = false) {
    return {codec, QString::fromLatin1(name), {}, QString::fromLatin1(label), true, vaapi};
}

// The flag is tested first because finished() is not emitted again for an entry that is already
// done, so waiting on one would never resume. Holding the shared_ptr keeps the signal's sender
// alive while suspended.
QCoro::Task<void> untilReady(std::shared_ptr<Pending> pending) {
    if (!pending->ready) {
        co_await qCoro(pending.get(), &Pending::finished);
    }
}

// Parameters are taken by value: the coroutine suspends, and references to the caller's objects
// could dangle by the time it resumes.
QCoro::Task<bool> passesTrial(EncoderCatalog::ToolRunner run, QString ffmpegPath, EncoderChoice encoder) {
    const QStringList arguments = EncoderCatalog::trialArguments(encoder);
    // A driver that hangs must not hold up every export: a slow trial counts as a failed one.
    auto stop = makeCancelToken();
    // The timer lives in the coroutine's frame, so it dies with the trial and cannot fire
    // afterwards. If it fires first, after 15000 ms, it cancels the token that was handed to the
    // run.
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [stop] { stop->cancel(); });
    timer.start(EncoderCatalog::trialTimeoutMs);
    const Result<QString> result = co_await run(ffmpegPath, arguments, stop);
    co_return result.ok();
}

} // namespace

EncoderCatalog::EncoderCatalog()
    : cache_(std::make_shared<Cache>()) {}

EncoderCatalog::~EncoderCatalog() {
    // listing() and choose() test this flag through their own pointer to the cache when they
    // resume, before they call remember() on the catalog.
    cache_->catalogGone = true;
}

// The order is the preference, since choose() awaits its trials in it. Names kept in the cache
// file are checked against this list too, so dropping a name here makes recall() reject the
// entries that chose it.
QList<EncoderChoice> EncoderCatalog::candidates(VideoCodec codec) {
    const bool h264 = codec == VideoCodec::h264;
    return {hardwareChoice(codec, h264 ? "h264_nvenc" : "hevc_nvenc", "NVENC"),
            hardwareChoice(codec, h264 ? "h264_vaapi" : "hevc_vaapi", "VA-API", true),
            softwareEncoder(codec)};
}

EncoderChoice EncoderCatalog::softwareEncoder(VideoCodec codec) {
    if (codec == VideoCodec::h264) {
        return {codec,
                QStringLiteral("libx264"),
                {QStringLiteral("-preset"), QStringLiteral("fast")},
                QStringLiteral("x264"),
                false,
                false};
    }
    return {codec,
            QStringLiteral("libx265"),
            {QStringLiteral("-preset"), QStringLiteral("fast"), QStringLiteral("-x265-params"),
             QStringLiteral("log-level=error")},
            QStringLiteral("x265"),
            false,
            false};
}

QStringList EncoderCatalog::listedEncoders(const QString& encodersOutput) {
    // The legend above the dashed line describes the flag columns; the encoders follow it, one a line:
    // " V....D libx264              libx264 H.264 / AVC ..."
    const QRegularExpression row(QStringLiteral("^\\s*([VAS][A-Z.]{5})\\s+(\\S+)"));
    QStringList names;
    // Legend rows such as " V..... = Video" fit the pattern as well and would add "=" as an
    // encoder, so no row is matched until the dashed line has passed.
    bool inTable = false;
    for (const QString& line : encodersOutput.split(QLatin1Char('\n'))) {
        if (!inTable) {
            inTable = line.trimmed().startsWith(QLatin1String("------"));
            continue;
        }
        const QRegularExpressionMatch match = row.match(line);
        if (match.hasMatch()) {
            names << match.captured(2);
        }
    }
    return names;
}

QStringList EncoderCatalog::trialArguments(const EncoderChoice& encoder) {
    QStringList arguments = ffmpegPrefix();
    if (encoder.vaapi) {
        arguments << QStringLiteral("-vaapi_device") << QString::fromLatin1(vaapiDevice);
    }
    arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
              << QStringLiteral("color=c=black:s=256x256:r=25:d=1") << QStringLiteral("-frames:v")
              << QStringLiteral("1");
    // VA-API encoders take frames that already lie in device memory, so the generated picture is
    // turned into nv12 and uploaded to the device opened above. A -pix_fmt would ask for a
    // software format, which is why only the other encoders get one.
    if (encoder.vaapi) {
        arguments << QStringLiteral("-vf") << QStringLiteral("format=nv12,hwupload");
    }
    arguments << QStringLiteral("-c:v") << encoder.encoderName << encoder.options;
    if (!encoder.vaapi) {
        arguments << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
    }
    arguments << QStringLiteral("-f") << QStringLiteral("null") << QStringLiteral("-");
    return arguments;
}

QCoro::Task<QStringList> EncoderCatalog::listing(ToolRunner run, QString ffmpegPath) {
    recall(ffmpegPath);
    auto [pending, mine] = entryFor(cache_->listings, ffmpegPath);
    if (mine) {
        const QStringList arguments{QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"),
                                    QStringLiteral("-encoders")};
        // A copy of the pointer, because the catalog may be destroyed during the await;
        // catalogGone is then read through the copy and not through this.
        const auto cache = cache_;
        const Result<QString> output = co_await run(ffmpegPath, arguments, {});
        // A failed run still finishes the entry, with an empty list, so that waiting callers
        // resume. The hardware candidates then count as unlisted and choose() falls back to the
        // software encoder, while listedOk keeps the empty list out of the cache file.
        pending->listed = output.ok() ? listedEncoders(output.value()) : QStringList();
        pending->listedOk = output.ok();
        pending->finish();
        if (!cache->catalogGone) {
            remember(ffmpegPath);
        }
    }
    co_await untilReady(pending);
    // A copy: QCoro moves from whatever co_return is given, and the cache must keep its entry.
    QStringList listed = pending->listed;
    co_return listed;
}

QCoro::Task<EncoderChoice> EncoderCatalog::choose(ToolRunner run, QString ffmpegPath, VideoCodec codec) {
    recall(ffmpegPath);
    const auto key = std::make_pair(ffmpegPath, codec);
    auto [pending, mine] = entryFor(cache_->choices, key);
    if (mine) {
        // Only the name is kept, so the options and label come from the matching candidate.
        // Finishing here makes the block below and the wait at the end fall through, and no ffmpeg
        // is started.
        if (const auto kept = cache_->chosen.find(key); kept != cache_->chosen.end()) {
            for (const EncoderChoice& candidate : candidates(codec)) {
                if (candidate.encoderName == kept->second) {
                    pending->choice = candidate;
                    pending->finish();
                }
            }
        }
    }
    if (mine && !pending->ready) {
        const auto cache = cache_;
        const QStringList listed = co_await listing(run, ffmpegPath);
        // The hardware trials run side by side and the first that passes, in table order, wins. The software
        // encoder is the answer when none does, so trying it would change nothing.
        std::vector<std::pair<EncoderChoice, QCoro::Task<bool>>> trials;
        // A QCoro task starts running when it is created, so each passesTrial() call here launches
        // its trial before the loop moves on.
        for (const EncoderChoice& candidate : candidates(codec)) {
            if (candidate.hardware && listed.contains(candidate.encoderName) && deviceAvailable(candidate)) {
                trials.emplace_back(candidate, passesTrial(run, ffmpegPath, candidate));
            }
        }
        EncoderChoice chosen = softwareEncoder(codec);
        // Results are awaited in table order, not in order of completion: if VA-API passes after
        // one second and NVENC after three, NVENC is still chosen.
        for (auto& [candidate, trial] : trials) {
            const bool passed = co_await std::move(trial);
            if (passed) {
                chosen = candidate;
                break;
            }
        }
        pending->choice = chosen;
        pending->finish();
        // Set before remember(), which reads the choices to be written from this map.
        cache->chosen[key] = chosen.encoderName;
        if (!cache->catalogGone) {
            remember(ffmpegPath);
        }
    }
    co_await untilReady(pending);
    // A copy: QCoro moves from whatever co_return is given, and the cache must keep its entry.
    EncoderChoice choice = pending->choice;
    co_return choice;
}

QCoro::Task<std::optional<EncoderCatalog::Refusal>> EncoderCatalog::pin(ToolRunner run, QString ffmpegPath,
                                                                        EncoderChoice encoder) {
    // Nothing of this catalog but its shared cache is touched once the first answer has been awaited.
    const auto cache = cache_;
    // Asked before the first await because deviceAvailable() reads a member of the catalog. The
    // answer is used only after the listing check, so an encoder that is neither listed nor has
    // its device is reported as notListed.
    const bool device = deviceAvailable(encoder);
    const QStringList listed = co_await listing(run, ffmpegPath);
    if (!listed.contains(encoder.encoderName)) {
        co_return Refusal::notListed;
    }
    if (!device) {
        co_return Refusal::noDevice;
    }
    // A software encoder is accepted on its listing alone, just as choose() falls back to one
    // without a trial.
    if (encoder.hardware && !co_await passesTrial(run, ffmpegPath, encoder)) {
        co_return Refusal::trialFailed;
    }
    // A later choose() for this codec finds the entry finished and returns it without trials.
    // Since chosen is left alone, the pin does not reach the cache file.
    auto [pending, mine] = entryFor(cache->choices, std::make_pair(ffmpegPath, encoder.codec));
    if (mine) {
        pending->choice = encoder;
        pending->finish();
    }
    co_return std::nullopt;
}

QString EncoderCatalog::requiredDevice(const EncoderChoice& encoder) {
    if (encoder.vaapi) {
        return QString::fromLatin1(vaapiDevice);
    }
    if (encoder.encoderName.endsWith(QLatin1String("_nvenc"))) {
        return QStringLiteral("/dev/nvidiactl"); // made by the NVIDIA driver wherever it is loaded
    }
    return {};
}

bool EncoderCatalog::deviceAvailable(const EncoderChoice& encoder) const {
    const QString device = requiredDevice(encoder);
    // Encoders with no known node, the software ones among them, count as available without asking
    // the device check.
    if (device.isEmpty()) {
        return true;
    }
    return deviceCheck_ ? deviceCheck_(device) : QFileInfo::exists(device);
}

void EncoderCatalog::setDeviceCheck(std::function<bool(const QString& path)> exists) {
    deviceCheck_ = std::move(exists);
}
