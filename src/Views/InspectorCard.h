#pragma once

#include <QFrame>

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

// A titled card of the inspector: the title, then the content's rows, on a rounded window-coloured shape.
// Its static helpers build the pieces every card is made of, so that the cards keep one size and rhythm.
class InspectorCard : public QFrame {
    Q_OBJECT

public:
    InspectorCard(const QString& title, QWidget* content, QWidget* parent = nullptr);

    // A button in the cards' small size, as wide as its text.
    static QPushButton* smallButton(const QString& text);
    // A column of a card's content: no margins, the given spacing between rows.
    static QVBoxLayout* column(QWidget* owner, int spacing = 10);
    // A row of controls: no margins, 8 apart.
    static QHBoxLayout* row(QWidget* owner = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
