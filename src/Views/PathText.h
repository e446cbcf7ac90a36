#pragma once

#include <QTextEdit>

// A file-system path the user can select and copy: wrapped anywhere (paths have few spaces), as tall as
// its lines, at most three.
class PathText : public QTextEdit {
    Q_OBJECT

public:
    explicit PathText(QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();
};
