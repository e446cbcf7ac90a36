/*
 * Narrows a list model's change signals down to those that can affect one clip, whose id is asked
 * for anew at every edit.
 */
#include "Views/ClipWatch.h"

#include "App/ClipList.h"

void ClipWatch::onRecordEdited(const ClipList& list, QObject* receiver,
                               std::function<std::optional<QUuid>()> clip, std::function<void()> changed) {
    QObject::connect(
        &list, &QAbstractItemModel::dataChanged, receiver,
        [&list, clip, changed](const QModelIndex& first, const QModelIndex& last, const QList<int>& roles) {
            // By Qt's convention an empty role list means that any role may have changed, so it
            // passes.
            if (!roles.isEmpty() && !roles.contains(ClipList::clipRole)) {
                return;
            }
            const auto id = clip();
            const int row = id ? list.rowOf(*id) : -1;
            if (row >= first.row() && row <= last.row()) {
                changed();
            }
        });
    QObject::connect(&list, &QAbstractItemModel::modelReset, receiver, changed);
}
