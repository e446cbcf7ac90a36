/*
 * Draws a clip's row and works out its height. sizeHint() and paint() go through the same parts in
 * the same order: name line, detail line, then a progress bar or a message. They share the
 * constants and helpers for this, so a change to one needs the same change in the other, or text
 * is cut off or gaps appear. Details come from detailTexts() as separate pieces, and paint() has
 * fittedText() shorten each to the room left. The spinner angle is the one piece of drawing state
 * that does not come from the clip or the style option.
 */
#include "Views/ClipRowDelegate.h"

#include "App/ClipList.h"
#include "Engine/FilterGraph.h"
#include "Models/ClipItem.h"
#include "Models/NumberText.h"
#include "Views/Icons.h"
#include "Views/Palette.h"
#include "Views/TextLabel.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>

namespace {

QFont nameFont(const QFont& base) {
    QFont f = TextLabel::font(TextLabel::Style::body, base);
    f.setWeight(QFont::Medium);
    return f;
}

constexpr int outerH = 6; // inset of the row's shape in the list
constexpr int outerV = 2;
constexpr int padH = 8; // inside the shape
constexpr int padV = 4;
constexpr int spacing = 4; // between the lines
constexpr int iconSize = 16;
constexpr int barHeight = 4;
constexpr int errorLines = 2;
constexpr int thumbnailGap = 8; // between the picture and the texts

// The picture's box beside the name and the second line: their height, 16:9.
QSize thumbnailSize(const QFont& base) {
    // The name line is at least as high as the status icon. With a name font 18 high and a caption
    // font 13 high, the height is 18 + 4 + 13 = 35 and the width 35 * 16 / 9, rounded to 62.
    const int height = std::max(QFontMetrics(nameFont(base)).height(), iconSize) + spacing +
                       QFontMetrics(TextLabel::font(TextLabel::Style::caption, base)).height();
    return {int(std::lround(height * 16.0 / 9.0)), height};
}

// The error text broken into at most two lines; the second is cut short when more follows.
QStringList errorLayout(const QString& text, const QFont& font, int width) {
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A line holds no text range until its width is set, so this comes before textStart() and
        // textLength() are read.
        line.setLineWidth(width);
        // On the last permitted line all the remaining text is taken, not just what wraps onto it,
        // so that the ellipsis appears only when something is really left over. simplified() turns
        // line breaks into spaces, as this is drawn as a single line.
        if (lines.size() == errorLines - 1) {
            lines << QFontMetrics(font).elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight,
                                                   width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

// The line under a row: why it failed, or what to know about a clip converted all the same.
std::optional<QString> rowMessage(const ClipItem& clip) {
    // Other states give no message even if the clip holds one, so a converting row has a bar and
    // no text below it.
    if (clip.status == ClipStatus::failed) {
        return clip.errorMessage;
    }
    return clip.status == ClipStatus::done ? clip.notice : std::nullopt;
}

} // namespace

void ClipRowDelegate::paintThumbnail(QPainter* painter, const QRect& box, const QImage& picture,
                                     const QPalette& palette, bool selected) {
    QPainterPath frame;
    frame.addRoundedRect(QRectF(box), 3, 3);
    // A faint tint of the text colour, so the box stands out on light and dark palettes alike.
    QColor back = selected ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text);
    back.setAlphaF(0.08f);
    painter->fillPath(frame, back);
    // A missing thumbnail arrives here as a null image, because an empty QVariant converts to one.
    if (picture.isNull()) {
        // This branch returns before save(), so the opacity is put back by hand for the texts
        // drawn next.
        painter->setOpacity(0.55);
        Icons::icon(Icons::Symbol::film).paint(painter, QRect(box.center() - QPoint(7, 7), QSize(15, 15)));
        painter->setOpacity(1);
        return;
    }
    painter->save();
    // The clip path would cut off the row's texts if it outlived this call, hence the save() and
    // restore() around it.
    painter->setClipPath(frame);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Filled, aspect kept: a portrait clip shows its middle.
    QRectF source(picture.rect());
    // The height cannot be zero: thumbnailSize() gives at least the icon size plus the spacing.
    const double boxAspect = double(box.width()) / box.height();
    // The picture is cropped on the side where it is too long, equally at both ends. A 1080 by
    // 1920 picture in a 64 by 36 box keeps its full width and a height of 1080 / 1.778 = 607.5,
    // starting at 960 - 303.75 = 656.25.
    if (source.width() / source.height() > boxAspect) {
        const double width = source.height() * boxAspect;
        source = QRectF(source.center().x() - width / 2, 0, width, source.height());
    } else {
        const double height = source.width() / boxAspect;
        source = QRectF(0, source.center().y() - height / 2, source.width(), height);
    }
    painter->drawImage(QRectF(box), picture, source);
    painter->restore();
}

ClipRowDelegate::ClipRowDelegate(QObject* parent)
    : QStyledItemDelegate(parent) {}

bool ClipRowDelegate::isNeutral(const ClipItem& clip) {
    return clip.grade.isNeutralForPreview();
}

// Names only the values that differ noticeably from neutral, which is 0 for exposure and
// temperature and 1 for contrast and saturation. Exposure 0.5 with contrast 1.005 and saturation
// 1.2 gives two parts, exposure and saturation. The thresholds leave out differences too small to
// be worth showing.
QString ClipRowDelegate::adjustmentLabel(const ClipItem& clip) {
    QStringList parts;
    if (std::abs(clip.grade.exposure) > 0.01) {
        parts << tr("%1 EV").arg(NumberText::signedDecimal(clip.grade.exposure, 1));
    }
    if (std::abs(clip.grade.contrast - 1) > 0.01) {
        parts << tr("%1×").arg(NumberText::decimal(clip.grade.contrast, 2));
    }
    if (std::abs(clip.grade.saturation - 1) > 0.01) {
        parts << tr("Sat %1×").arg(NumberText::decimal(clip.grade.saturation, 2));
    }
    if (std::abs(clip.grade.temperature) > 0.5) {
        parts << tr("WB %1").arg(NumberText::signedDecimal(clip.grade.temperature, 0));
    }
    return parts.join(QStringLiteral(" \u00b7 "));
}

// The order is also the priority: paint() draws from the left and stops when the room runs out, so
// the grade is the first to go.
QStringList ClipRowDelegate::detailTexts(const ClipItem& clip) {
    QStringList texts{clip.durationLabel()};
    if (!clip.resolutionLabel().isEmpty()) {
        texts << clip.resolutionLabel();
    }
    if (const QString colour = filters::colourLabel(clip.colour); !colour.isEmpty()) {
        texts << colour;
    }
    if (!isNeutral(clip)) {
        texts << adjustmentLabel(clip);
    }
    return texts;
}

// Shortens at natural breaks instead of in the middle of a number. A text of the form "+0.5 EV ·
// Sat 1.20×" is tried whole, then as "+0.5 EV…", then "+0.5…", then as the ellipsis alone; if even
// that is too wide the result is empty.
QString ClipRowDelegate::fittedText(const QString& text, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(text) <= width) {
        return text;
    }
    const QString ellipsis = QStringLiteral("\u2026");
    const QString separator = QStringLiteral(" \u00b7 ");
    const QString space = QStringLiteral(" ");
    for (const QString& cut : {separator, space}) {
        // Whole parts are dropped first. Cutting at spaces is tried only within the first part,
        // since every longer cut has failed by then.
        const QString scope = cut == separator ? text : text.section(separator, 0, 0);
        // Goes from the last break backwards, so the first text that fits is the longest. Stopping
        // at 0 avoids a bare ellipsis and keeps the next search position from going negative,
        // which would search from the end again.
        for (qsizetype end = scope.lastIndexOf(cut); end > 0; end = scope.lastIndexOf(cut, end - 1)) {
            const QString shown = scope.left(end) + ellipsis;
            if (metrics.horizontalAdvance(shown) <= width) {
                return shown;
            }
        }
    }
    return metrics.horizontalAdvance(ellipsis) <= width ? ellipsis : QString();
}

QSize ClipRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto clip = index.data(ClipList::clipRole).value<ClipItem>();
    const QFont base = option.font;
    int height = outerV * 2 + padV * 2;
    height += std::max(QFontMetrics(nameFont(base)).height(), iconSize);
    height += spacing + QFontMetrics(TextLabel::font(TextLabel::Style::caption, base)).height();
    if (clip.status == ClipStatus::converting) {
        height += spacing + barHeight;
    }
    if (const auto message = rowMessage(clip)) {
        const QFont small = TextLabel::font(TextLabel::Style::caption2, base);
        // The list's own width: rows fill it.
        const int listWidth = option.widget ? option.widget->width() : option.rect.width();
        // Takes off the same margins, picture and gap as paint() does: a list 300 wide with a
        // picture 62 wide leaves 300 - 28 - 62 - 8 = 202. The minimum of 40 keeps the wrapping
        // width positive in a very narrow list.
        const int width =
            std::max(40, listWidth - 2 * (outerH + padH) - thumbnailSize(base).width() - thumbnailGap);
        const auto lines = errorLayout(*message, small, width);
        height += spacing + int(lines.size()) * QFontMetrics(small).height();
    }
    // Only the height depends on the clip.
    return {120, height};
}

void ClipRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    const auto clip = index.data(ClipList::clipRole).value<ClipItem>();
    const QPalette& palette = option.palette;
    const bool selected = option.state & QStyle::State_Selected;
    // The painter is shared with the other rows, so its pen, font, brush and hints are restored at
    // the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    const QRect shape = option.rect.adjusted(outerH, outerV, -outerH, -outerV);
    if (selected) {
        QPainterPath path;
        path.addRoundedRect(QRectF(shape), 6, 6);
        painter->fillPath(path, palette.color(QPalette::Highlight));
    } else if (option.state & QStyle::State_MouseOver) {
        QPainterPath path;
        path.addRoundedRect(QRectF(shape), 6, 6);
        QColor hover = palette.color(QPalette::Text);
        hover.setAlphaF(0.05f);
        painter->fillPath(path, hover);
    }
    const QColor primary =
        selected ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text);
    QColor secondary = selected ? primary : Palette::secondaryText(palette);
    // The highlight colour lies behind a selected row, so its second line uses the highlighted
    // text colour, slightly faded.
    if (selected) {
        secondary.setAlphaF(0.8f);
    }

    // The clip's picture at the left, or the film placeholder while there is none (or it cannot be read).
    const QRect padded = shape.adjusted(padH, padV, -padH, -padV);
    const QRect thumbnail(padded.topLeft(), thumbnailSize(option.font));
    paintThumbnail(painter, thumbnail, index.data(ClipList::thumbnailRole).value<QImage>(), palette,
                   selected);
    const QRect inner = padded.adjusted(thumbnail.width() + thumbnailGap, 0, 0, 0);
    int y = inner.top();

    // First line: name, then the status mark at the right.
    const QFont name = nameFont(option.font);
    const int firstHeight = std::max(QFontMetrics(name).height(), iconSize);
    // QRect::right() is the last pixel inside, hence the + 1: with right at 299 the mark covers
    // 284 to 299.
    const QRect markRect(inner.right() - iconSize + 1, y + (firstHeight - iconSize) / 2, iconSize, iconSize);
    // The name may use the full width unless a mark is drawn, which then takes its own width and a
    // gap of 6.
    int nameRight = inner.right();
    if (clip.status == ClipStatus::converting) {
        QPen pen(secondary, 2);
        pen.setCapStyle(Qt::RoundCap);
        painter->setPen(pen);
        // drawArc() counts in sixteenths of a degree and anticlockwise, so the negative start
        // makes the growing angle turn clockwise. The arc covers 270 degrees and leaves a quarter
        // open, which makes the turning visible.
        painter->drawArc(QRectF(markRect).adjusted(2, 2, -2, -2), -spinnerAngle_ * 16, 270 * 16);
        nameRight = markRect.left() - 6;
    } else if (clip.status == ClipStatus::done || clip.status == ClipStatus::failed) {
        const auto symbol = clip.status == ClipStatus::done ? Icons::Symbol::done : Icons::Symbol::failed;
        Icons::icon(symbol).paint(painter, markRect);
        nameRight = markRect.left() - 6;
    }
    painter->setFont(name);
    painter->setPen(primary);
    const QRect nameRect(inner.left(), y, nameRight - inner.left(), firstHeight);
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      QFontMetrics(name).elidedText(clip.name, Qt::ElideRight, nameRect.width()));
    y += firstHeight + spacing;

    // Second line: trim mark, duration, size, grade.
    const QFont caption = TextLabel::font(TextLabel::Style::caption, option.font);
    const QFontMetrics captionMetrics(caption);
    const int secondHeight = captionMetrics.height();
    int x = inner.left();
    if (clip.isTrimmed()) {
        // The mark shrinks with a small caption font so that it never exceeds the line.
        const int size = std::min(12, secondHeight);
        Icons::icon(Icons::Symbol::trimmed)
            .paint(painter, QRect(x, y + (secondHeight - size) / 2, size, size));
        x += size + 6;
    }
    painter->setFont(caption);
    painter->setPen(secondary);
    for (const QString& text : detailTexts(clip)) {
        if (x >= inner.right()) {
            break;
        }
        const QRect area(x, y, inner.right() - x, secondHeight);
        const QString shown = fittedText(text, captionMetrics, area.width());
        if (shown.isEmpty()) {
            // Not even an ellipsis fits, so the remaining pieces are dropped as well; a shorter
            // one drawn here would hide that something was left out.
            break;
        }
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        // Moves on by the width of the shortened text, not the full one.
        x += captionMetrics.horizontalAdvance(shown) + 8;
    }
    y += secondHeight;

    if (clip.status == ClipStatus::converting) {
        y += spacing;
        const QRectF track(inner.left(), y, inner.width(), barHeight);
        QColor trackColour = secondary;
        trackColour.setAlphaF(0.25f);
        // Without a pen the bar has no outline. Text is drawn with the pen, so the message below
        // sets one again.
        painter->setPen(Qt::NoPen);
        painter->setBrush(trackColour);
        painter->drawRoundedRect(track, 2, 2);
        painter->setBrush(selected ? primary : palette.color(QPalette::Highlight));
        // Clamped so that a progress outside 0 to 1 cannot draw beyond the track.
        const double done = std::clamp(clip.progress, 0.0, 1.0);
        if (done > 0) {
            painter->drawRoundedRect(QRectF(track.left(), track.top(), track.width() * done, barHeight), 2,
                                     2);
        }
        y += barHeight;
    }

    if (const auto message = rowMessage(clip)) {
        y += spacing;
        const QFont small = TextLabel::font(TextLabel::Style::caption2, option.font);
        const int lineHeight = QFontMetrics(small).height();
        painter->setFont(small);
        // A failure in red, a notice in amber.
        const QColor tint =
            clip.status == ClipStatus::failed ? QColor(0xe0, 0x3a, 0x30) : QColor(0xc2, 0x7c, 0x0e);
        painter->setPen(selected ? primary : tint);
        // Breaks the text with the same function that sizeHint() counted lines with, so the row
        // has room for at most two lines.
        for (const QString& line : errorLayout(*message, small, inner.width())) {
            painter->drawText(QRect(inner.left(), y, inner.width(), lineHeight),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
            y += lineHeight;
        }
    }
    painter->restore();
}
