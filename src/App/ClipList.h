#pragma once

#include "Models/ClipItem.h"

#include <QAbstractListModel>
#include <QList>

#include <functional>
#include <optional>

class ClipThumbnails;

// The clips of the session, in the order they are converted: the one list every other part reads and the
// rows the list view shows. Each edit announces the rows and roles it changed, so that a clip's progress
// repaints its own row and nothing else.
class ClipList : public QAbstractListModel {
    Q_OBJECT

public:
    // clipRole: the whole record. The others name what a change touched: progressRole alone is a progress
    // tick; playheadRole alone the playhead the preview remembers for the clip, which nothing else shows;
    // statusRole the outcome (status, error, notice, output); thumbnailRole the row's small graded picture
    // (a QImage), or nothing while there is none.
    enum Role { clipRole = Qt::UserRole + 1, thumbnailRole, progressRole, statusRole, playheadRole };
    static constexpr const char* rowMimeType = "application/x-loomcut-clip-row";

    explicit ClipList(QObject* parent = nullptr);

    // Where the rows' pictures come from; none before this is set.
    void setThumbnails(ClipThumbnails* thumbnails);

    const QList<ClipItem>& clips() const { return clips_; }
    int size() const { return int(clips_.size()); }
    bool isEmpty() const { return clips_.isEmpty(); }
    const ClipItem& at(int row) const { return clips_.at(row); }
    ClipItem clipAt(int row) const { return clips_.at(row); }
    int rowOf(const QUuid& id) const;
    std::optional<ClipItem> find(const QUuid& id) const;

    void append(ClipItem clip);
    void removeAt(int row);
    bool remove(const QUuid& id);
    // Replaces the whole list: the same clips in the same order repaint the rows that differ; anything else
    // (a reorder, other clips) resets the rows.
    void setClips(QList<ClipItem> clips);
    // Edits the clip with this id and announces the roles that changed; false when no clip has it.
    bool edit(const QUuid& id, const std::function<void(ClipItem&)>& change);
    // Edits every clip the same way, each row announced on its own.
    void editEach(const std::function<void(ClipItem&)>& change);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    // The row a drag carries, or -1.
    static int draggedRow(const QMimeData* data);

    // What a screen reader says of a row: the name with the status ("a.mp4, Failed"), and in the
    // description the reason of a failure (or the notice of a clip converted all the same), then what the
    // row shows under the name.
    static QString accessibleName(const ClipItem& clip);
    static QString accessibleDescription(const ClipItem& clip);

    // The roles that differ between two states of one clip (empty when none does).
    static QList<int> changedRoles(const ClipItem& before, const ClipItem& after);

signals:
    // Anything about the clips other than a progress tick, a remembered playhead or a row picture changed:
    // rows came, went or moved, or a clip's record did. What most views need to know, without one call per
    // progress tick.
    void clipsEdited();

private:
    void announce(int row, const ClipItem& before);

    QList<ClipItem> clips_;
    ClipThumbnails* thumbnails_ = nullptr;
};
