#pragma once

#include <QUuid>

#include <functional>
#include <optional>

class ClipList;
class QObject;

namespace ClipWatch {

// Calls changed when the record of the clip that clip() names may have changed: an edit of its own row
// (a progress tick or a row picture alone is not one), or the list replaced. Edits of other rows and rows
// that only come, go or move leave it alone; a view that shows one clip repaints for that clip only. The
// connections end with receiver.
void onRecordEdited(const ClipList& list, QObject* receiver, std::function<std::optional<QUuid>()> clip,
                    std::function<void()> changed);

} // namespace ClipWatch
