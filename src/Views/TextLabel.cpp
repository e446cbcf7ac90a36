/*
 * Draws label text in a style that sets the font and a tone that sets the colour. The font is
 * fixed when the style or weight is applied, while tone and elision are applied at each paint, so
 * text() keeps the full string and the widget's palette stays untouched.
 */
#include "Views/TextLabel.h"

#include "Views/Palette.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QStyle>

TextLabel::TextLabel(const QString& text, Style style, Tone tone, QWidget* parent)
    : QLabel(text, parent)
    , style_(style)
    , tone_(tone) {
    setFont(font(style_, QApplication::font()));
}

QFont TextLabel::font(Style style, const QFont& body) {
    QFont f = body;
    // A font sized in pixels reports -1 points, so 10 stands in as the base for the scaled styles.
    // With a 10 point body, subheadline is 9.3, caption 8.5 and caption2 7.8.
    const double size = body.pointSizeF() > 0 ? body.pointSizeF() : 10;
    // The default sans fonts here draw digits of equal width, so changing numbers do not jitter.
    switch (style) {
    case Style::body:
        break;
    case Style::headline:
        f.setWeight(QFont::DemiBold);
        break;
    case Style::subheadline:
        f.setPointSizeF(size * 0.93);
        break;
    case Style::caption:
        f.setPointSizeF(size * 0.85);
        break;
    case Style::caption2:
        f.setPointSizeF(size * 0.78);
        break;
    }
    return f;
}

void TextLabel::setTone(Tone tone) {
    if (tone_ != tone) {
        tone_ = tone;
        // A tone changes only colour, so a repaint is enough and the layout is left alone.
        update();
    }
}

void TextLabel::setElided(bool elided) {
    elided_ = elided;
    setWordWrap(false);
    // The minimum width depends on elision, so the layout has to ask for it again.
    updateGeometry();
    update();
}

void TextLabel::setMedium(bool medium) {
    medium_ = medium;
    // Starting again from the style's font lets false undo the weight, and replaces any font set
    // on the label in between.
    QFont f = font(style_, QApplication::font());
    if (medium) {
        f.setWeight(QFont::Medium);
    }
    setFont(f);
}

QSize TextLabel::minimumSizeHint() const {
    QSize hint = QLabel::minimumSizeHint();
    if (elided_) {
        // Three ellipses of room replace the full text's width, so a layout can shrink the label;
        // with an 8 pixel ellipsis that is 24 pixels.
        hint.setWidth(fontMetrics().horizontalAdvance(QStringLiteral("…")) * 3);
    }
    return hint;
}

void TextLabel::paintEvent(QPaintEvent*) {
    // The tone is worked out from the surroundings' colours as they are now, so it follows a switch
    // between light and dark.
    QPalette colours = palette();
    if (tone_ != Tone::primary) {
        const QColor dimmed =
            tone_ == Tone::secondary ? Palette::secondaryText(colours) : Palette::tertiaryText(colours);
        // The change is made on a local copy, and the Disabled group is left as it is so that a
        // disabled label keeps its own look.
        colours.setColor(QPalette::Active, QPalette::WindowText, dimmed);
        colours.setColor(QPalette::Inactive, QPalette::WindowText, dimmed);
    }
    QPainter painter(this);
    const QRect area = contentsRect();
    int flags = int(alignment());
    QString shown = text();
    if (elided_) {
        flags |= Qt::TextSingleLine;
        shown = fontMetrics().elidedText(shown, Qt::ElideRight, area.width());
    } else if (wordWrap()) {
        flags |= Qt::TextWordWrap;
    }
    style()->drawItemText(&painter, area, flags, colours, isEnabled(), shown, QPalette::WindowText);
}
