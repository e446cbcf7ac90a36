#pragma once

#include <QPointer>
#include <QWidget>

// The one "In & Out" window. It is created once with the main window and only shown, raised and hidden
// after that; its content is the trim editor.
class TrimEditorWindow : public QWidget {
    Q_OBJECT

public:
    explicit TrimEditorWindow(QWidget* parent = nullptr);

    // Puts the editor in (the window owns it; an earlier content is deleted).
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }

    // Shows the window, or brings it to the front when it is already open.
    void present();

private:
    QPointer<QWidget> content_;
};
