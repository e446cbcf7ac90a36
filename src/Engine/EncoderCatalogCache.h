#pragma once

// What EncoderCatalog's answers are kept in, shared by its trials (EncoderCatalog.cpp) and its cache file
// (EncoderCatalogCache.cpp). Not for use outside the catalog.

#include "Engine/EncoderCatalog.h"

#include <QJsonObject>
#include <QObject>

#include <map>
#include <memory>
#include <set>
#include <utility>

namespace encoder_catalog {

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

} // namespace encoder_catalog

// Entries are shared with the coroutines working them out, which may outlast a dropped catalog.
struct EncoderCatalog::Cache {
    std::map<QString, std::shared_ptr<encoder_catalog::Pending>> listings;
    std::map<std::pair<QString, VideoCodec>, std::shared_ptr<encoder_catalog::Pending>> choices;
    // What the trials chose (in this program or an earlier one), by ffmpeg and codec. A pinned encoder is
    // never kept here: it answers for one program only.
    std::map<std::pair<QString, VideoCodec>, QString> chosen;
    // The ffmpeg paths whose cache file entry has been looked at.
    std::set<QString> recalled;
    // Set when the catalog goes: a coroutine that outlives it must not write its answers.
    bool catalogGone = false;

    // What a kept answer is good for: this executable as it is now, these device nodes, this boot. Empty
    // when the executable cannot be found.
    QJsonObject identity(const QString& ffmpegPath, const std::function<bool(const EncoderChoice&)>& device);
};
