/*
 * Checks when `ClipWatch::onRecordEdited` calls back for a change in a `ClipList`. It takes the
 * list, a receiver, a function that names the watched clip and the callback, which here just
 * counts. The first test applies one change per case to a fresh list; the second keeps one list
 * and changes the watched clip, then destroys the receiver.
 */
#include "Views/ClipWatch.h"
#include "App/ClipList.h"

#include <QObject>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Four seconds long, so the out point of 2 that one case sets lies inside the clip.
ClipItem clipNamed(const QString& name) {
    ClipItem clip(QUrl::fromLocalFile(QStringLiteral("/videos/") + name));
    clip.duration = 4;
    return clip;
}

// The ids are passed in as arguments because each run builds its own list, after the table is
// written.
struct WatchCase {
    const char* what;
    std::function<void(ClipList&, const QUuid& watched, const QUuid& other)> change;
    bool heard;
};

} // namespace

// A view of one clip hears of that clip's record and of nothing else a list does.
TEST(ClipWatch, HearsTheWatchedClipsRecordOnly) {
    // Progress and the playhead are fields of the clip as well, yet changing them must stay
    // silent. Reordering must be heard, though no field of the watched clip changes.
    const QList<WatchCase> cases{
        {"its grade",
         [](ClipList& l, const QUuid& w, const QUuid&) {
             l.edit(w, [](ClipItem& c) { c.grade.exposure = 1; });
         },
         true},
        {"its points",
         [](ClipList& l, const QUuid& w, const QUuid&) { l.edit(w, [](ClipItem& c) { c.outPoint = 2; }); },
         true},
        {"its progress tick",
         [](ClipList& l, const QUuid& w, const QUuid&) { l.edit(w, [](ClipItem& c) { c.progress = 0.5; }); },
         false},
        {"its stored playhead",
         [](ClipList& l, const QUuid& w, const QUuid&) {
             l.edit(w, [](ClipItem& c) { c.previewFraction = 0.7; });
         },
         false},
        {"an edit that changes nothing",
         [](ClipList& l, const QUuid& w, const QUuid&) { l.edit(w, [](ClipItem&) {}); }, false},
        {"another clip's status",
         [](ClipList& l, const QUuid&, const QUuid& o) {
             l.edit(o, [](ClipItem& c) { c.status = ClipStatus::failed; });
         },
         false},
        {"every clip edited",
         [](ClipList& l, const QUuid&, const QUuid&) {
             l.editEach([](ClipItem& c) { c.grade.contrast = 1.5; });
         },
         true},
        {"another clip added",
         [](ClipList& l, const QUuid&, const QUuid&) { l.append(clipNamed(QStringLiteral("c.mp4"))); },
         false},
        {"another clip removed", [](ClipList& l, const QUuid&, const QUuid& o) { l.remove(o); }, false},
        {"the list reordered",
         [](ClipList& l, const QUuid&, const QUuid&) {
             l.setClips({l.at(1), l.at(0)});
         },
         true},
    };
    for (const WatchCase& c : cases) {
        ClipList list;
        list.setClips({clipNamed(QStringLiteral("a.mp4")), clipNamed(QStringLiteral("b.mp4"))});
        // Watching the second row means that removing the other clip moves the watched one to row
        // 0, which still must not count as an edit.
        const QUuid watched = list.at(1).id;
        const QUuid other = list.at(0).id;
        QObject receiver;
        int heard = 0;
        ClipWatch::onRecordEdited(
            list, &receiver, [&] { return std::optional<QUuid>(watched); }, [&] { ++heard; });
        c.change(list, watched, other);
        // Only whether it was heard matters, not how many times one change calls back.
        EXPECT_EQ(heard > 0, c.heard) << c.what;
    }
}

TEST(ClipWatch, FollowsTheClipItIsToldOfAndEndsWithItsReceiver) {
    ClipList list;
    list.setClips({clipNamed(QStringLiteral("a.mp4")), clipNamed(QStringLiteral("b.mp4"))});
    std::optional<QUuid> watched;
    int heard = 0;
    auto receiver = std::make_unique<QObject>();
    // `watched` is captured by reference, so assigning it later redirects the watch without a new
    // connection.
    ClipWatch::onRecordEdited(
        list, receiver.get(), [&] { return watched; }, [&] { ++heard; });
    // Adds to the exposure instead of setting it, so each call really changes the record; an edit
    // without effect would not be heard.
    const auto nudge = [&](int row) {
        list.edit(list.at(row).id, [](ClipItem& c) { c.grade.exposure += 0.5; });
    };

    nudge(0);
    EXPECT_EQ(heard, 0) << "no clip watched";
    watched = list.at(0).id;
    nudge(1);
    EXPECT_EQ(heard, 0);
    nudge(0);
    EXPECT_EQ(heard, 1);
    // The list outlives the receiver, so the next edit shows that the watch ended with it.
    receiver.reset();
    nudge(0);
    EXPECT_EQ(heard, 1) << "a receiver gone hears nothing";
}
