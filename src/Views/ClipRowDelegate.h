#pragma once

#include <QStyledItemDelegate>

struct ClipItem;

// Draws one clip of the list: its name and status mark, the second line of trim mark, duration, size and
// grade, the progress bar while converting and the error of a failed clip.
class ClipRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit ClipRowDelegate(QObject* parent = nullptr);

    // The grade as a short text ("+1.5 EV · 1.20× · WB -30"): only the values that differ noticeably.
    static QString adjustmentLabel(const ClipItem& clip);
    // True when the clip's grade changes nothing.
    static bool isNeutral(const ClipItem& clip);
    // The second line's texts, left to right, without the trim mark.
    static QStringList detailTexts(const ClipItem& clip);
    // A second-line text as it fits the width: whole, else cut after its last whole value that fits with
    // "…" ("+3.0 EV · 1.20×…"), else after a whole word of the first value ("+3.0…"), else "…" alone, else
    // nothing. A value is never cut inside ("+3.0 E…" would read as another number).
    static QString fittedText(const QString& text, const QFontMetrics& metrics, int width);

    // The turn of the converting spinner, in degrees.
    void setSpinnerAngle(int degrees) { spinnerAngle_ = degrees; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    static void paintThumbnail(QPainter* painter, const QRect& box, const QImage& picture,
                               const QPalette& palette, bool selected);

    int spinnerAngle_ = 0;
};
