/*
 * Lays out a title above the content it is given and paints the rounded ground behind them. The
 * static helpers make buttons and layouts without needing a card.
 */
#include "Views/InspectorCard.h"

#include "Views/TextLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

InspectorCard::InspectorCard(const QString& title, QWidget* content, QWidget* parent)
    : QFrame(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    column->addWidget(new TextLabel(title, TextLabel::Style::headline));
    column->addWidget(content);
    // Maximum height keeps the card at its content's size when the inspector has room to spare.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

QPushButton* InspectorCard::smallButton(const QString& text) {
    auto* button = new QPushButton(text);
    // The font is set before the text is measured, since the width depends on it. That width is
    // then fixed, so a longer text set later does not widen the button.
    button->setFont(TextLabel::font(TextLabel::Style::subheadline, button->font()));
    // As wide as the text needs: the style's minimum width would leave a file name beside it no room.
    const int width = button->fontMetrics().horizontalAdvance(text) + 24;
    button->setFixedWidth(width);
    return button;
}

QVBoxLayout* InspectorCard::column(QWidget* owner, int spacing) {
    auto* column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

QHBoxLayout* InspectorCard::row(QWidget* owner) {
    // Without an owner the row has no parent yet, and the caller has to add it to another layout.
    auto* row = owner ? new QHBoxLayout(owner) : new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    return row;
}

void InspectorCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(shape, palette().color(QPalette::Window));
}
