/*
 * Orders file names by walking both in step, one run of digits or of other characters at a time,
 * until a pair of runs differs. compare and sort share this walk and the same collator settings,
 * so they agree on how two names are ordered.
 */
#include "Models/FileNameOrder.h"

#include <QCollator>

#include <algorithm>

namespace {

// Runs of digits compare by their value, the text between them by the user's collation: clip2 before
// clip10. QCollator's own numeric mode is not there under every locale (not under C), so the numbers are
// taken apart here.
int compareNames(const QCollator& collator, const QString& a, const QString& b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        const bool digitA = a.at(i).isDigit();
        const bool digitB = b.at(j).isDigit();
        qsizetype endA = i;
        while (endA < a.size() && a.at(endA).isDigit() == digitA) {
            ++endA;
        }
        qsizetype endB = j;
        while (endB < b.size() && b.at(endB).isDigit() == digitB) {
            ++endB;
        }
        const QStringView runA = QStringView(a).mid(i, endA - i);
        const QStringView runB = QStringView(b).mid(j, endB - j);
        int order = 0;
        if (digitA && digitB) {
            qsizetype zerosA = 0;
            // Leading zeros are skipped, but the last digit stays, so 000 is compared as 0.
            while (zerosA + 1 < runA.size() && runA.at(zerosA) == QLatin1Char('0')) {
                ++zerosA;
            }
            qsizetype zerosB = 0;
            while (zerosB + 1 < runB.size() && runB.at(zerosB) == QLatin1Char('0')) {
                ++zerosB;
            }
            const QStringView valueA = runA.mid(zerosA);
            const QStringView valueB = runB.mid(zerosB);
            // More digits means a larger number, and equal lengths compare digit by digit. 0099
            // against 100 is two digits against three, so it comes first. Nothing is converted to
            // an integer, so long runs cannot overflow.
            order = valueA.size() != valueB.size() ? (valueA.size() < valueB.size() ? -1 : 1)
                                                   : valueA.compare(valueB);
        } else {
            order = collator.compare(runA, runB);
        }
        if (order != 0) {
            return order;
        }
        i = endA;
        j = endB;
    }
    // A name that ends first comes first: clip against clip2 gives 0 - 1 = -1.
    return (i < a.size()) - (j < b.size());
}

QCollator fileNameCollator() {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

} // namespace

namespace FileNameOrder {

int compare(const QString& a, const QString& b) {
    return compareNames(fileNameCollator(), a, b);
}

void sort(QList<QUrl>& urls) {
    const QCollator collator = fileNameCollator();
    // clip2 and clip02 compare as equal, so the stable sort leaves them as they came.
    std::stable_sort(urls.begin(), urls.end(), [&collator](const QUrl& a, const QUrl& b) {
        return compareNames(collator, a.fileName(), b.fileName()) < 0;
    });
}

} // namespace FileNameOrder
