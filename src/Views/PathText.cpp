/*
 * Keeps a read-only, selectable text view as tall as its wrapped text, between one and three
 * lines, and refits it whenever the text or the widget's size changes.
 */
#include "Views/PathText.h"

#include <QTextDocument>

#include <algorithm>
#include <cmath>

PathText::PathText(QWidget* parent)
    : QTextEdit(parent) {
    setReadOnly(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    document()->setDocumentMargin(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(document(), &QTextDocument::contentsChanged, this, &PathText::fit);
}

void PathText::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    fit();
}

void PathText::fit() {
    // The wrap width comes first, as the height read below depends on it.
    document()->setTextWidth(viewport()->width());
    const int lines = QFontMetrics(font()).lineSpacing();
    // With a line spacing of 17, a document 34.2 high gives 35, and five lines (85) stop at 51.
    setFixedHeight(std::clamp(int(std::ceil(document()->size().height())), lines, lines * 3));
}
