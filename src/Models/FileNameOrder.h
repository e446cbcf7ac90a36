#pragma once

#include <QList>
#include <QString>
#include <QUrl>

// The order in which files are listed to the user and taken in: by file name, runs of digits by their value
// (clip2 before clip10), the rest by the user's collation, case aside; equal names keep their order.
namespace FileNameOrder {

// Negative, zero or positive as a sorts before, with or after b.
int compare(const QString& a, const QString& b);

void sort(QList<QUrl>& urls);

} // namespace FileNameOrder
