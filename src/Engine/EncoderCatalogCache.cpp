/*
 * Keeps the catalog's answers in a JSON file, with one entry per ffmpeg path, so that a later
 * program can skip the listing and the trials. recall() reads the entry for a path and fills the
 * memory cache only if the identity stored with it equals the one computed now; remember() writes
 * the entry back from that memory cache. Both go through readCache(), which turns a file it cannot
 * use into an empty object, and identity(), whose empty result stops either of them.
 */
#include "Engine/EncoderCatalogCache.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>

#include <sys/stat.h>

#include <algorithm>

using encoder_catalog::entryFor;

namespace {

// Raise this when the layout of the file changes: files with another number read as empty, and the
// next remember() replaces them whole.
constexpr int cacheVersion = 1;
// A cache file is a few kilobytes; anything far larger is not ours.
constexpr qint64 maximumCacheBytes = 1 << 20;

// These keys are stored in the file. Under a changed key the old choice is no longer found, and
// the codec goes through its trials again.
QString codecKey(VideoCodec codec) {
    return codec == VideoCodec::h264 ? QStringLiteral("h264") : QStringLiteral("hevc");
}

// A missing, oversized, damaged or differently versioned file gives an empty object, on which the
// callers' chained lookups simply find nothing. A missing version reads as 0 and so never equals
// cacheVersion.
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

QJsonObject EncoderCatalog::Cache::identity(const QString& ffmpegPath,
                                            const std::function<bool(const EncoderChoice&)>& device) {
    // Symbolic links are resolved first, so pointing a link at another ffmpeg changes the identity
    // although the path asked for stays the same.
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
                // The codecs share their nodes, so each is listed once, for example
                // "/dev/nvidiactl=present,/dev/dri/renderD128=absent". The text is compared as a
                // whole, which works because the loops visit the candidates in a fixed order.
                if (!devices.contains(entry)) {
                    devices << entry;
                }
            }
        }
    }
    // The kernel makes a new id at each boot, so answers from before a restart are not reused. If
    // it cannot be read, an empty text takes its place and the other fields still decide.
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

void EncoderCatalog::setCacheFile(QString path) {
    cacheFile_ = std::move(path);
}

QString EncoderCatalog::defaultCacheFile() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("loomcut/encoders.json"));
}

void EncoderCatalog::recall(const QString& ffmpegPath) {
    // The insert marks the path as looked at even when the entry is rejected below, so the file is
    // read at most once per path. Without a cache file the path is left unmarked.
    if (cacheFile_.isEmpty() || !cache_->recalled.insert(ffmpegPath).second) {
        return;
    }
    const QJsonObject entry =
        readCache(cacheFile_).value(QStringLiteral("executables")).toObject().value(ffmpegPath).toObject();
    const auto device = [this](const EncoderChoice& candidate) { return deviceAvailable(candidate); };
    const QJsonObject identity = cache_->identity(ffmpegPath, device);
    // A path with no entry yields an empty object here, which differs from the non-empty identity
    // and so ends the call as well.
    if (identity.isEmpty() || entry.value(QStringLiteral("identity")).toObject() != identity) {
        return;
    }
    // Taken whole or not at all: a listing without a name in it, or a choice that is no candidate, says
    // the entry is not one this program wrote.
    const QJsonValue encoders = entry.value(QStringLiteral("encoders"));
    if (!encoders.isArray()) {
        return;
    }
    // Names and choices are gathered in locals first, so that a bad value further on can return
    // with the memory cache untouched.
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
        // A codec without a choice is normal, since remember() also runs when only the listing is
        // known. A value that is present but not text reads as an empty name, matches no candidate
        // and rejects the entry.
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
    // An entry that already exists, finished or still being worked out, is left to its owner. The
    // loop below likewise does not overwrite a choice made in this program.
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
    // Only a finished listing that ffmpeg really gave is written, so callers must call finish() on
    // it first.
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
    // Both codecs are written each time because the new entry replaces the old one for this path;
    // writing only the latest choice would lose the other.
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
            // An entry without a time reads as 0 and goes first. With the limit of 8, adding a
            // ninth path removes the one stored longest ago.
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
    // If opening or writing fails, the earlier file stays as it was, and the answers still serve
    // this program from memory.
    QSaveFile file(cacheFile_);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(root).toJson(QJsonDocument::Compact));
        file.commit();
    }
}
