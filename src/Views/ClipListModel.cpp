/*
 * Presents the clips of AppModel as a Qt list model. It keeps its own copy of the list, and on
 * clipsChanged reload() compares that copy with the new list by id to choose between repainting
 * the rows and a full reset. A changed thumbnail is traced to its row by id. A drag carries just
 * the row number as decimal text, which draggedRow() reads back.
 */
#include "Views/ClipListModel.h"

#include "App/AppModel.h"
#include "App/ClipThumbnails.h"

#include <QMimeData>

ClipListModel::ClipListModel(AppModel& model, QObject* parent)
    : QAbstractListModel(parent)
    , model_(model)
    , clips_(model.clips()) {
    connect(&model_, &AppModel::clipsChanged, this, &ClipListModel::reload);
    connect(&model_.thumbnails(), &ClipThumbnails::thumbnailChanged, this, [this](const QUuid& id) {
        if (const int row = rowOf(id); row >= 0) {
            emit dataChanged(index(row), index(row), {thumbnailRole});
        }
    });
    // The rows show pictures: the model may take them now.
    model_.setThumbnailsEnabled(true);
}

void ClipListModel::reload() {
    const QList<ClipItem>& next = model_.clips();
    bool sameRows = next.size() == clips_.size();
    for (qsizetype i = 0; sameRows && i < next.size(); ++i) {
        // Stops at the first differing id, so a reordering of equal length, such as A, B to B, A,
        // leads to a reset.
        sameRows = next.at(i).id == clips_.at(i).id;
    }
    if (sameRows) {
        // Progress and status of the same rows: repaint them, keep the selection and any drag.
        clips_ = next;
        if (!clips_.isEmpty()) {
            emit dataChanged(index(0), index(int(clips_.size()) - 1));
        }
        return;
    }
    beginResetModel();
    // Views drop their indexes and selection on a reset, so the swap has to sit between these two
    // calls.
    clips_ = next;
    endResetModel();
}

int ClipListModel::rowCount(const QModelIndex& parent) const {
    // A list has no child rows, so a valid parent has to report zero.
    return parent.isValid() ? 0 : int(clips_.size());
}

QVariant ClipListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= clips_.size()) {
        return {};
    }
    const ClipItem& clip = clips_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return clip.name;
    case clipRole:
        return QVariant::fromValue(clip);
    case thumbnailRole:
        if (const auto picture = model_.thumbnails().thumbnail(clip.id)) {
            return *picture;
        }
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags ClipListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        // The root takes drops and the rows do not, so a drop is aimed between rows.
        return Qt::ItemIsDropEnabled;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList ClipListModel::mimeTypes() const {
    return {QString::fromLatin1(rowMimeType)};
}

QMimeData* ClipListModel::mimeData(const QModelIndexList& indexes) const {
    if (indexes.isEmpty()) {
        return nullptr;
    }
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(rowMimeType), QByteArray::number(indexes.first().row()));
    return data;
}

int ClipListModel::rowOf(const QUuid& id) const {
    for (qsizetype i = 0; i < clips_.size(); ++i) {
        if (clips_.at(i).id == id) {
            return int(i);
        }
    }
    return -1;
}

int ClipListModel::draggedRow(const QMimeData* data) {
    if (!data || !data->hasFormat(QString::fromLatin1(rowMimeType))) {
        return -1;
    }
    // toInt() returns 0 for text that is no number, and 0 is a real row, hence the flag.
    bool ok = false;
    const int row = data->data(QString::fromLatin1(rowMimeType)).toInt(&ok);
    return ok ? row : -1;
}
