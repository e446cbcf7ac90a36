#pragma once

#include "Models/ClipItem.h"

#include <QAbstractListModel>

class AppModel;

// The model's clips as rows for the list view. A row is dragged as its position; where it is dropped is
// reported (the list view decides what a move means).
class ClipListModel : public QAbstractListModel {
    Q_OBJECT

public:
    // thumbnailRole: the row's small graded picture (a QImage), or nothing while there is none.
    enum Role { clipRole = Qt::UserRole + 1, thumbnailRole };
    static constexpr const char* rowMimeType = "application/x-loomcut-clip-row";

    explicit ClipListModel(AppModel& model, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

    ClipItem clipAt(int row) const { return clips_.at(row); }
    int rowOf(const QUuid& id) const;
    // The row a drag carries, or -1.
    static int draggedRow(const QMimeData* data);

private:
    void reload();

    AppModel& model_;
    QList<ClipItem> clips_;
};
