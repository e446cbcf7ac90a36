#pragma once

#include <QWidget>

class AppModel;
class QLabel;
class QPushButton;
class QStackedLayout;
class TextLabel;
class TrimTimeline;

// The content of the "In & Out" window: the selected clip's original picture from the trim player, the
// trim timeline, and buttons and keys that set the in and out points at the playhead. It shows the
// model's state and calls its operations; it keeps no trim state of its own.
class TrimEditorView : public QWidget {
    Q_OBJECT

public:
    explicit TrimEditorView(AppModel& model, QWidget* parent = nullptr);

    // Parts the tests look at.
    TrimTimeline* timeline() const { return timeline_; }
    QPushButton* playButton() const { return playButton_; }
    QPushButton* doneButton() const { return doneButton_; }
    QPushButton* setInButton() const { return setInButton_; }
    QPushButton* setOutButton() const { return setOutButton_; }
    QPushButton* resetButton() const { return resetButton_; }
    QWidget* pointsRow() const { return pointsRow_; }
    QWidget* playerView() const { return playerView_; }
    TextLabel* nameLabel() const { return nameLabel_; }
    TextLabel* keepLabel() const { return keepLabel_; }
    TextLabel* inLabel() const { return inLabel_; }
    TextLabel* outLabel() const { return outLabel_; }
    TextLabel* timeLabel() const { return timeLabel_; }
    QLabel* placeholderText() const { return placeholderText_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makePicture();
    QWidget* makeControls();
    void addKeys();
    void refresh();
    void refreshClock();
    void applyTones();

    void playheadChange(double seconds);
    void goToPoint(bool out);

    AppModel& model_;
    TrimTimeline* timeline_ = nullptr;
    QPushButton* playButton_ = nullptr;
    QPushButton* doneButton_ = nullptr;
    QPushButton* setInButton_ = nullptr;
    QPushButton* setOutButton_ = nullptr;
    QPushButton* resetButton_ = nullptr;
    QWidget* pointsRow_ = nullptr;
    QWidget* playerView_ = nullptr;
    QWidget* playerPage_ = nullptr;
    QWidget* placeholderPage_ = nullptr;
    QStackedLayout* pictureStack_ = nullptr;
    TextLabel* nameLabel_ = nullptr;
    TextLabel* keepLabel_ = nullptr;
    TextLabel* inLabel_ = nullptr;
    TextLabel* outLabel_ = nullptr;
    TextLabel* timeLabel_ = nullptr;
    QLabel* placeholderSymbol_ = nullptr;
    QLabel* placeholderText_ = nullptr;
    QLabel* badge_ = nullptr;
};
