/*
 * Keeps the clips in one QList and reports each change to it through Qt's model signals. An edit
 * to a record keeps a copy of the old state, changes the record in place and lets announce send
 * the roles that changedRoles finds different. Whole rows come and go between the begin and end
 * calls of the Qt base class. The constructor gathers these signals into clipsEdited, and pictures
 * are fetched from the thumbnail source when thumbnailRole is read.
 */
#include "App/ClipList.h"

#include "App/ClipThumbnails.h"
#include "Engine/FilterGraph.h"
#include "Models/NumberText.h"

#include <QMimeData>

#include <algorithm>

ClipList::ClipList(QObject* parent)
    : QAbstractListModel(parent) {
    connect(this, &QAbstractItemModel::rowsInserted, this, &ClipList::clipsEdited);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &ClipList::clipsEdited);
    connect(this, &QAbstractItemModel::rowsMoved, this, &ClipList::clipsEdited);
    connect(this, &QAbstractItemModel::modelReset, this, &ClipList::clipsEdited);
    connect(this, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                // One role outside the three quiet ones is enough, and the return keeps it to one
                // signal per change: {clipRole, progressRole} emits clipsEdited once,
                // {progressRole} not at all.
                for (const int role : roles) {
                    if (role != progressRole && role != playheadRole && role != thumbnailRole) {
                        emit clipsEdited();
                        return;
                    }
                }
            });
}

void ClipList::setThumbnails(ClipThumbnails* thumbnails) {
    if (thumbnails_ != nullptr) {
        disconnect(thumbnails_, nullptr, this, nullptr);
    }
    thumbnails_ = thumbnails;
    if (thumbnails_ != nullptr) {
        connect(thumbnails_, &ClipThumbnails::thumbnailChanged, this, [this](const QUuid& id) {
            if (const int row = rowOf(id); row >= 0) {
                emit dataChanged(index(row), index(row), {thumbnailRole});
            }
        });
    }
}

int ClipList::rowOf(const QUuid& id) const {
    for (qsizetype i = 0; i < clips_.size(); ++i) {
        if (clips_.at(i).id == id) {
            return int(i);
        }
    }
    return -1;
}

std::optional<ClipItem> ClipList::find(const QUuid& id) const {
    const int row = rowOf(id);
    return row < 0 ? std::nullopt : std::optional<ClipItem>(clips_.at(row));
}

void ClipList::append(ClipItem clip) {
    const int row = int(clips_.size());
    beginInsertRows({}, row, row);
    clips_.append(std::move(clip));
    endInsertRows();
}

void ClipList::removeAt(int row) {
    if (row < 0 || row >= clips_.size()) {
        return;
    }
    beginRemoveRows({}, row, row);
    clips_.removeAt(row);
    endRemoveRows();
}

bool ClipList::remove(const QUuid& id) {
    const int row = rowOf(id);
    // An unknown id gives row -1, which removeAt ignores, so no check is needed before the call.
    removeAt(row);
    return row >= 0;
}

void ClipList::setClips(QList<ClipItem> clips) {
    // Ids are compared position by position, and the first difference ends the loop. Two empty
    // lists count as the same rows, so nothing is announced.
    bool sameRows = clips.size() == clips_.size();
    for (qsizetype i = 0; sameRows && i < clips.size(); ++i) {
        sameRows = clips.at(i).id == clips_.at(i).id;
    }
    if (!sameRows) {
        beginResetModel();
        clips_ = std::move(clips);
        endResetModel();
        return;
    }
    for (int row = 0; row < clips.size(); ++row) {
        const ClipItem before = clips_.at(row);
        clips_[row] = clips.at(row);
        announce(row, before);
    }
}

// The change works on the stored record through a reference, so it must not add or remove rows:
// neither the reference nor the row number given to announce would hold any longer.
bool ClipList::edit(const QUuid& id, const std::function<void(ClipItem&)>& change) {
    const int row = rowOf(id);
    if (row < 0) {
        return false;
    }
    const ClipItem before = clips_.at(row);
    change(clips_[row]);
    announce(row, before);
    return true;
}

void ClipList::editEach(const std::function<void(ClipItem&)>& change) {
    for (int row = 0; row < clips_.size(); ++row) {
        const ClipItem before = clips_.at(row);
        change(clips_[row]);
        announce(row, before);
    }
}

void ClipList::announce(int row, const ClipItem& before) {
    const QList<int> roles = changedRoles(before, clips_.at(row));
    if (!roles.isEmpty()) {
        emit dataChanged(index(row), index(row), roles);
    }
}

// Works by elimination: a quiet field that differs is noted, then set back in a copy, so whatever
// still differs is a real edit. Progress going from 0.2 to 0.3 alone gives {progressRole}; if the
// status changes with it, the result is {clipRole, progressRole, statusRole}.
QList<int> ClipList::changedRoles(const ClipItem& before, const ClipItem& after) {
    if (before == after) {
        return {};
    }
    // A progress tick or a stored playhead alone: no reader of the record needs to hear of it.
    QList<int> quiet;
    ClipItem rest = after;
    if (rest.progress != before.progress) {
        quiet << progressRole;
        rest.progress = before.progress;
    }
    if (rest.previewFraction != before.previewFraction) {
        quiet << playheadRole;
        rest.previewFraction = before.previewFraction;
    }
    if (rest == before) {
        return quiet;
    }
    QList<int> roles = QList<int>{clipRole} + quiet;
    if (rest.status != before.status || rest.errorMessage != before.errorMessage ||
        rest.notice != before.notice || rest.outputURL != before.outputURL) {
        roles << statusRole;
        rest.status = before.status;
        rest.errorMessage = before.errorMessage;
        rest.notice = before.notice;
        rest.outputURL = before.outputURL;
    }
    if (rest.name != before.name) {
        roles << Qt::DisplayRole << Qt::ToolTipRole;
    }
    return roles;
}

int ClipList::rowCount(const QModelIndex& parent) const {
    // Qt asks for the children of a row too; the answer must be 0, or each row would seem to hold
    // the whole list again.
    return parent.isValid() ? 0 : int(clips_.size());
}

QVariant ClipList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= clips_.size()) {
        return {};
    }
    const ClipItem& clip = clips_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return clip.name;
    case Qt::AccessibleTextRole:
        return accessibleName(clip);
    case Qt::AccessibleDescriptionRole:
        return accessibleDescription(clip);
    case clipRole:
        return QVariant::fromValue(clip);
    case progressRole:
        return clip.progress;
    case statusRole:
        return int(clip.status);
    case thumbnailRole:
        if (thumbnails_ != nullptr) {
            if (const auto picture = thumbnails_->thumbnail(clip.id)) {
                return *picture;
            }
        }
        return {};
    default:
        return {};
    }
}

QString ClipList::accessibleName(const ClipItem& clip) {
    QString status;
    switch (clip.status) {
    case ClipStatus::ready:
        status = tr("Ready");
        break;
    case ClipStatus::converting:
        status = tr("Converting, %1%").arg(NumberText::percent(std::clamp(clip.progress, 0.0, 1.0)));
        break;
    case ClipStatus::done:
        status = tr("Converted");
        break;
    case ClipStatus::failed:
        status = tr("Failed");
        break;
    }
    // Both texts go into one arg call, which fills the places in a single pass: a clip name that
    // itself contains %2 stays as it is.
    return tr("%1, %2").arg(clip.name, status);
}

// The message goes first, and only when it fits the status, so an error left on a clip that is
// converting is not read out. Empty size and colour labels are skipped, which avoids bare
// separators.
QString ClipList::accessibleDescription(const ClipItem& clip) {
    QStringList parts;
    if (clip.status == ClipStatus::failed && clip.errorMessage) {
        parts << *clip.errorMessage;
    } else if (clip.status == ClipStatus::done && clip.notice) {
        parts << *clip.notice;
    }
    if (clip.isTrimmed()) {
        parts << tr("trimmed");
    }
    parts << clip.durationLabel();
    if (const QString size = clip.resolutionLabel(); !size.isEmpty()) {
        parts << size;
    }
    if (const QString colour = filters::colourLabel(clip.colour); !colour.isEmpty()) {
        parts << colour;
    }
    return parts.join(QStringLiteral("; "));
}

Qt::ItemFlags ClipList::flags(const QModelIndex& index) const {
    // The invalid index stands for the list itself. As it alone takes drops, a dragged clip lands
    // between rows or at the end, not on another clip.
    if (!index.isValid()) {
        return Qt::ItemIsDropEnabled;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList ClipList::mimeTypes() const {
    return {QString::fromLatin1(rowMimeType)};
}

QMimeData* ClipList::mimeData(const QModelIndexList& indexes) const {
    if (indexes.isEmpty()) {
        return nullptr;
    }
    auto* data = new QMimeData;
    // The drag carries the row number as text, row 3 as "3", and just the first index counts.
    data->setData(QString::fromLatin1(rowMimeType), QByteArray::number(indexes.first().row()));
    return data;
}

int ClipList::draggedRow(const QMimeData* data) {
    if (!data || !data->hasFormat(QString::fromLatin1(rowMimeType))) {
        return -1;
    }
    // Text that is no number makes toInt return 0, which is also a real row; the flag tells the
    // two apart.
    bool ok = false;
    const int row = data->data(QString::fromLatin1(rowMimeType)).toInt(&ok);
    return ok ? row : -1;
}
