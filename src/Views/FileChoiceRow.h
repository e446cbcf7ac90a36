#pragma once

#include <QUrl>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class TextLabel;

// The row of a card that names the file the user chose: a picture, the file's name (or "None", dimmed),
// "Choose…", and "Clear" while a file is chosen. The card says what the buttons do.
class FileChoiceRow : public QWidget {
    Q_OBJECT

public:
    // The picture is a label the card fills (a symbol, or a thumbnail of the file).
    explicit FileChoiceRow(QLabel* picture, QWidget* parent = nullptr);

    void showFile(const std::optional<QUrl>& file);
    // What a screen reader calls the buttons: "Choose…" alone does not say which of the cards it is in.
    void describeButtons(const QString& chooseName, const QString& chooseDescription,
                         const QString& clearName, const QString& clearDescription);

    QLabel* picture() const { return picture_; }
    TextLabel* fileName() const { return name_; }
    QPushButton* chooseButton() const { return choose_; }
    QPushButton* clearButton() const { return clear_; }

signals:
    void chooseRequested();
    void clearRequested();

private:
    QLabel* picture_ = nullptr;
    TextLabel* name_ = nullptr;
    QPushButton* choose_ = nullptr;
    QPushButton* clear_ = nullptr;
};
