/*
 * Checks how narrowly a change to a clip is announced. The comparison of two clip records is first
 * tried alone, against a table of edits; then a ClipList is driven by hand with spies on its
 * signals; last, a real conversion runs and its signals are sorted into progress ticks and record
 * changes. The three build on one another: the roles found by the comparison are what a listener
 * on dataChanged uses to tell a tick from a change worth a wider update.
 */
#include "AppModelTestSupport.h"

#include "App/ClipList.h"

#include <QSignalSpy>

namespace {

// The path need not exist, since the tests using this compare and store records without opening
// the file.
ClipItem clipNamed(const QString& name) {
    ClipItem clip(QUrl::fromLocalFile(QStringLiteral("/videos/") + name));
    clip.duration = 4;
    return clip;
}

// One edit and the roles it must report. QList compares element by element, so the order of the
// roles counts as well as their presence.
struct RoleCase {
    const char* what;
    std::function<void(ClipItem&)> change;
    QList<int> roles;
};

} // namespace

// Each kind of edit names the roles it touched; a progress tick names nothing but progress and a stored
// playhead nothing but the playhead, so that the views listening for record changes stay quiet through a
// run and through the preview's moves.
TEST(ClipListRoles, EachEditNamesWhatItChanged) {
    const QList<RoleCase> cases{
        {"nothing", [](ClipItem&) {}, {}},
        {"progress alone", [](ClipItem& c) { c.progress = 0.4; }, {ClipList::progressRole}},
        {"status",
         [](ClipItem& c) { c.status = ClipStatus::failed; },
         {ClipList::clipRole, ClipList::statusRole}},
        {"output",
         [](ClipItem& c) { c.outputURL = QUrl::fromLocalFile("/out/a.mp4"); },
         {ClipList::clipRole, ClipList::statusRole}},
        {"progress and status",
         [](ClipItem& c) {
             c.progress = 1;
             c.status = ClipStatus::done;
         },
         {ClipList::clipRole, ClipList::progressRole, ClipList::statusRole}},
        {"grade", [](ClipItem& c) { c.grade.exposure = 1; }, {ClipList::clipRole}},
        {"playhead alone", [](ClipItem& c) { c.previewFraction = 0.6; }, {ClipList::playheadRole}},
        {"playhead and grade",
         [](ClipItem& c) {
             c.previewFraction = 0.6;
             c.grade.exposure = 1;
         },
         {ClipList::clipRole, ClipList::playheadRole}},
        {"progress and grade",
         [](ClipItem& c) {
             c.progress = 0.4;
             c.grade.exposure = 1;
         },
         {ClipList::clipRole, ClipList::progressRole}},
        {"name",
         [](ClipItem& c) { c.name = QStringLiteral("b"); },
         {ClipList::clipRole, Qt::DisplayRole, Qt::ToolTipRole}},
    };
    for (const RoleCase& c : cases) {
        // The edit is made on a copy, so the two records differ in nothing but what the case
        // changes.
        const ClipItem before = clipNamed(QStringLiteral("a.mp4"));
        ClipItem after = before;
        c.change(after);
        EXPECT_EQ(ClipList::changedRoles(before, after), c.roles) << c.what;
    }
}

// The spies are connected after the first setClips, so filling the list is not counted. The steps
// build on one another, and the counts are running totals.
TEST(ClipListRoles, ReplacingTheListRepaintsChangedRowsAndResetsOnAnyReorder) {
    ClipList list;
    list.setClips({clipNamed("a.mp4"), clipNamed("b.mp4"), clipNamed("c.mp4")});
    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
    QSignalSpy edited(&list, &ClipList::clipsEdited);

    QList<ClipItem> next = list.clips();
    next[1].grade.contrast = 1.3;
    list.setClips(next);
    // One signal with top and bottom both at row 1: the unchanged rows 0 and 2 are not covered by
    // it.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 1);
    EXPECT_EQ(changed.at(0).at(1).toModelIndex().row(), 1);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(edited.count(), 1);

    // The order a, b, c becomes c, a, b. Rows no longer stand for the same clips, so the list
    // resets instead of reporting changed rows.
    next.move(2, 0);
    list.setClips(next);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(list.at(0).name, QStringLiteral("c.mp4"));

    // The count stays at 2, one for the contrast and one for the reorder, because this edit adds
    // none.
    list.edit(list.at(0).id, [](ClipItem& c) { c.progress = 0.5; });
    EXPECT_EQ(edited.count(), 2) << "a progress tick is not a record change";
    // An id that is not in the list is refused with false.
    EXPECT_FALSE(list.edit(QUuid::createUuid(), [](ClipItem& c) { c.progress = 1; }));
}

using ClipRows = AppModelTest;

// During a real run every progress tick touches one row, the one of the clip converting, and no view that
// listens for the whole list hears of it.
TEST_F(ClipRows, AProgressTickTouchesOnlyTheConvertingClipsRow) {
    const testsupport::PacedFFmpeg paced(4, 0.2); // ticks however fast the machine converts
    addAndProbe({clip("a.mp4"), clip("b.mp4"), clip("c.mp4")});
    ASSERT_EQ(model->clips().size(), 3);

    ClipList& list = model->clipList();
    int ticks = 0;
    int otherChanges = 0;
    QSet<int> tickedRows;
    QStringList faults;
    QObject::connect(&list, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& top, const QModelIndex& bottom, const QList<int>& roles) {
                         // Progress that arrives together with a status is a record change, as at
                         // the start or end of a clip, and must not count as a tick.
                         if (!roles.contains(ClipList::progressRole) ||
                             roles.contains(ClipList::statusRole)) {
                             // A new thumbnail is left out of both counts, so the final comparison
                             // holds whether or not pictures arrive during the run.
                             if (!roles.contains(ClipList::thumbnailRole)) {
                                 ++otherChanges;
                             }
                             return;
                         }
                         ++ticks;
                         tickedRows << top.row();
                         if (top.row() != bottom.row()) {
                             faults << QStringLiteral("rows %1 to %2").arg(top.row()).arg(bottom.row());
                         } else if (list.at(top.row()).status != ClipStatus::converting) {
                             faults << QStringLiteral("row %1 is not converting").arg(top.row());
                         }
                     });
    QSignalSpy clipsChanged(model.get(), &AppModel::clipsChanged);

    ASSERT_TRUE(convert());
    EXPECT_EQ(statuses(), QList<ClipStatus>(3, ClipStatus::done));
    EXPECT_GT(ticks, 0);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(", ").toStdString();
    EXPECT_EQ(tickedRows, (QSet<int>{0, 1, 2}));
    // Each record change reaches the whole-list listeners once; the ticks never do.
    EXPECT_EQ(clipsChanged.count(), otherChanges);
}
