#include "Engine/EncoderCatalog.h"

#include "Engine/ToolRunner.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace {

EncoderChoice hardwareChoice(VideoCodec codec, const char* name, const char* label, bool vaapi = false) {
    return {codec, QString::fromLatin1(name), {}, QString::fromLatin1(label), true, vaapi};
}

// One answer being worked out, shared by everyone who asked for it meanwhile: the encoder listing of an
// ffmpeg executable, or the choice for one of its codecs.
class Pending : public QObject {
    Q_OBJECT
public:
    bool ready = false;
    QStringList listed;
    bool listedOk = false; // ffmpeg answered: a listing worth keeping
    EncoderChoice choice;

    void finish() {
        ready = true;
        emit finished();
    }
signals:
    void finished();
};

// The entry for a key, and whether the caller is the one who must work it out.
template <typename Map, typename Key>
std::pair<std::shared_ptr<Pending>, bool> entryFor(Map& map, const Key& key) {
    auto found = map.find(key);
    if (found != map.end()) {
        return {found->second, false};
    }
    auto pending = std::make_shared<Pending>();
    map.emplace(key, pending);
    return {pending, true};
}

QCoro::Task<void> untilReady(std::shared_ptr<Pending> pending) {
    if (!pending->ready) {
        co_await qCoro(pending.get(), &Pending::finished);
    }
}

QCoro::Task<bool> passesTrial(EncoderCatalog::ToolRunner run, QString ffmpegPath, EncoderChoice encoder) {
    const QStringList arguments = EncoderCatalog::trialArguments(encoder);
    // A driver that hangs must not hold up every export: a slow trial counts as a failed one.
    auto stop = makeCancelToken();
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [stop] { stop->cancel(); });
    timer.start(EncoderCatalog::trialTimeoutMs);
    const Result<QString> result = co_await run(ffmpegPath, arguments, stop);
    co_return result.ok();
}

constexpr int cacheVersion = 1;
// A cache file is a few kilobytes; anything far larger is not ours.
constexpr qint64 maximumCacheBytes = 1 << 20;

QString codecKey(VideoCodec codec) {
    return codec == VideoCodec::h264 ? QStringLiteral("h264") : QStringLiteral("hevc");
}

QJsonObject readCache(const QString& path) {
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() > maximumCacheBytes) {
        return {};
    }
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject() || document.object().value(QStringLiteral("version")).toInt() != cacheVersion) {
        return {};
    }
    return document.object();
}

} // namespace

// Entries are shared with the coroutines working them out, which may outlast a dropped catalog.
struct EncoderCatalog::Cache {
    std::map<QString, std::shared_ptr<Pending>> listings;
    std::map<std::pair<QString, VideoCodec>, std::shared_ptr<Pending>> choices;
    // What the trials chose (in this program or an earlier one), by ffmpeg and codec. A pinned encoder is
    // never kept here: it answers for one program only.
    std::map<std::pair<QString, VideoCodec>, QString> chosen;
    // The ffmpeg paths whose cache file entry has been looked at.
    std::set<QString> recalled;
    // Set when the catalog goes: a coroutine that outlives it must not write its answers.
    bool catalogGone = false;

    // What a kept answer is good for: this executable as it is now, these device nodes, this boot. Empty
    // when the executable cannot be found.
    QJsonObject identity(const QString& ffmpegPath, const std::function<bool(const EncoderChoice&)>& device) {
        const QString target = QFileInfo(ffmpegPath).canonicalFilePath();
        struct stat status = {};
        if (target.isEmpty() || ::stat(QFile::encodeName(target).constData(), &status) != 0) {
            return {};
        }
        // Nanoseconds overflow a JSON number's exact range: the time goes as text.
        const qint64 modified = qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
        QStringList devices;
        for (const VideoCodec codec : {VideoCodec::h264, VideoCodec::hevc}) {
            for (const EncoderChoice& candidate : EncoderCatalog::candidates(codec)) {
                const QString node = EncoderCatalog::requiredDevice(candidate);
                if (!node.isEmpty()) {
                    const QString entry =
                        node + (device(candidate) ? QStringLiteral("=present") : QStringLiteral("=absent"));
                    if (!devices.contains(entry)) {
                        devices << entry;
                    }
                }
            }
        }
        QFile bootId(QStringLiteral("/proc/sys/kernel/random/boot_id"));
        const QString boot =
            bootId.open(QIODevice::ReadOnly) ? QString::fromLatin1(bootId.readAll().trimmed()) : QString();
        return {{QStringLiteral("target"), target},
                {QStringLiteral("size"), QString::number(qint64(status.st_size))},
                {QStringLiteral("inode"), QString::number(quint64(status.st_ino))},
                {QStringLiteral("modified"), QString::number(modified)},
                {QStringLiteral("devices"), devices.join(u',')},
                {QStringLiteral("boot"), boot}};
    }
};

EncoderCatalog::EncoderCatalog()
    : cache_(std::make_shared<Cache>()) {}

EncoderCatalog::~EncoderCatalog() {
    cache_->catalogGone = true;
}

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
        const auto cache = cache_;
        const Result<QString> output = co_await run(ffmpegPath, arguments, {});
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
        for (const EncoderChoice& candidate : candidates(codec)) {
            if (candidate.hardware && listed.contains(candidate.encoderName) && deviceAvailable(candidate)) {
                trials.emplace_back(candidate, passesTrial(run, ffmpegPath, candidate));
            }
        }
        EncoderChoice chosen = softwareEncoder(codec);
        for (auto& [candidate, trial] : trials) {
            const bool passed = co_await std::move(trial);
            if (passed) {
                chosen = candidate;
                break;
            }
        }
        pending->choice = chosen;
        pending->finish();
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
    const bool device = deviceAvailable(encoder);
    const QStringList listed = co_await listing(run, ffmpegPath);
    if (!listed.contains(encoder.encoderName)) {
        co_return Refusal::notListed;
    }
    if (!device) {
        co_return Refusal::noDevice;
    }
    if (encoder.hardware && !co_await passesTrial(run, ffmpegPath, encoder)) {
        co_return Refusal::trialFailed;
    }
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
    if (device.isEmpty()) {
        return true;
    }
    return deviceCheck_ ? deviceCheck_(device) : QFileInfo::exists(device);
}

void EncoderCatalog::setCacheFile(QString path) {
    cacheFile_ = std::move(path);
}

QString EncoderCatalog::defaultCacheFile() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("loomcut/encoders.json"));
}

void EncoderCatalog::recall(const QString& ffmpegPath) {
    if (cacheFile_.isEmpty() || !cache_->recalled.insert(ffmpegPath).second) {
        return;
    }
    const QJsonObject entry =
        readCache(cacheFile_).value(QStringLiteral("executables")).toObject().value(ffmpegPath).toObject();
    const auto device = [this](const EncoderChoice& candidate) { return deviceAvailable(candidate); };
    const QJsonObject identity = cache_->identity(ffmpegPath, device);
    if (identity.isEmpty() || entry.value(QStringLiteral("identity")).toObject() != identity) {
        return;
    }
    // Taken whole or not at all: a listing without a name in it, or a choice that is no candidate, says
    // the entry is not one this program wrote.
    const QJsonValue encoders = entry.value(QStringLiteral("encoders"));
    if (!encoders.isArray()) {
        return;
    }
    QStringList listed;
    for (const QJsonValue& name : encoders.toArray()) {
        if (!name.isString() || name.toString().isEmpty()) {
            return;
        }
        listed << name.toString();
    }
    const QJsonObject choices = entry.value(QStringLiteral("choices")).toObject();
    std::map<VideoCodec, QString> chosen;
    for (const VideoCodec codec : {VideoCodec::h264, VideoCodec::hevc}) {
        const QJsonValue name = choices.value(codecKey(codec));
        if (name.isUndefined()) {
            continue;
        }
        const QList<EncoderChoice> all = candidates(codec);
        if (std::none_of(all.cbegin(), all.cend(),
                         [&](const EncoderChoice& c) { return c.encoderName == name.toString(); })) {
            return;
        }
        chosen[codec] = name.toString();
    }
    auto [pending, mine] = entryFor(cache_->listings, ffmpegPath);
    if (mine) {
        pending->listed = listed;
        pending->listedOk = true;
        pending->finish();
    }
    for (const auto& [codec, name] : chosen) {
        cache_->chosen.emplace(std::make_pair(ffmpegPath, codec), name);
    }
}

void EncoderCatalog::remember(const QString& ffmpegPath) {
    const auto listed = cache_->listings.find(ffmpegPath);
    if (cacheFile_.isEmpty() || listed == cache_->listings.end() || !listed->second->ready ||
        !listed->second->listedOk) {
        return;
    }
    const auto device = [this](const EncoderChoice& candidate) { return deviceAvailable(candidate); };
    const QJsonObject identity = cache_->identity(ffmpegPath, device);
    if (identity.isEmpty()) {
        return;
    }
    QJsonObject choices;
    for (const VideoCodec codec : {VideoCodec::h264, VideoCodec::hevc}) {
        if (const auto kept = cache_->chosen.find({ffmpegPath, codec}); kept != cache_->chosen.end()) {
            choices.insert(codecKey(codec), kept->second);
        }
    }
    const QJsonObject entry{{QStringLiteral("identity"), identity},
                            {QStringLiteral("stored"), QDateTime::currentMSecsSinceEpoch()},
                            {QStringLiteral("encoders"), QJsonArray::fromStringList(listed->second->listed)},
                            {QStringLiteral("choices"), choices}};

    // Other programs keep their executables' answers in the same file: theirs stay, but for the oldest
    // once there are too many.
    QJsonObject executables = readCache(cacheFile_).value(QStringLiteral("executables")).toObject();
    executables.insert(ffmpegPath, entry);
    while (executables.size() > cachedExecutables) {
        auto oldest = executables.begin();
        for (auto it = executables.begin(); it != executables.end(); ++it) {
            if (it.value().toObject().value(QStringLiteral("stored")).toDouble() <
                oldest.value().toObject().value(QStringLiteral("stored")).toDouble()) {
                oldest = it;
            }
        }
        executables.erase(oldest);
    }
    const QJsonObject root{{QStringLiteral("version"), cacheVersion},
                           {QStringLiteral("executables"), executables}};
    // Written whole under a working name: a program reading at the same time sees the old file or the new.
    QDir().mkpath(QFileInfo(cacheFile_).path());
    QSaveFile file(cacheFile_);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(root).toJson(QJsonDocument::Compact));
        file.commit();
    }
}

void EncoderCatalog::setDeviceCheck(std::function<bool(const QString& path)> exists) {
    deviceCheck_ = std::move(exists);
}

#include "EncoderCatalog.moc"
