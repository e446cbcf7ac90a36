#pragma once

#include <QWidget>

class AppModel;
class QProgressBar;
class QPushButton;
class TextLabel;

// The bar under the panes: the run's progress and "Stop" while converting, the status text, and the
// summary of clips and LUT at the right.
class StatusBarView : public QWidget {
    Q_OBJECT

public:
    explicit StatusBarView(AppModel& model, QWidget* parent = nullptr);

    // "3 clips · Warm.cube"
    static QString summary(qsizetype clipCount, const QString& lutFileName);

    QProgressBar* progressBar() const { return progress_; }
    QPushButton* stopButton() const { return stop_; }
    TextLabel* statusLabel() const { return status_; }
    TextLabel* summaryLabel() const { return summary_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    AppModel& model_;
    QProgressBar* progress_ = nullptr;
    QPushButton* stop_ = nullptr;
    TextLabel* status_ = nullptr;
    TextLabel* summary_ = nullptr;
};
