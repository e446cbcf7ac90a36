/*
 * Sets up a top-level window with an edge-to-edge layout, swaps in its content widget, and brings
 * the window forward.
 */
#include "Views/TrimEditorWindow.h"

#include <QVBoxLayout>

TrimEditorWindow::TrimEditorWindow(QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("trim-editor"));
    setWindowTitle(tr("In & Out"));
    resize(920, 620);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void TrimEditorWindow::setContent(QWidget* content) {
    // Deleting a widget also takes it out of the layout.
    delete content_;
    content_ = content;
    if (content) {
        layout()->addWidget(content);
    }
}

void TrimEditorWindow::present() {
    show();
    raise();
    activateWindow();
}
