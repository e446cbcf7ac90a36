#pragma once

#include <QWidget>

class AppModel;
class ExportController;
class QProgressBar;
class QPushButton;
class TextLabel;

// The bar under the panes: the run's progress, "Stop" and "Stop After Current Clip" while converting, the
// status text with the time left and speed, "Retry Failed Clips" after a run with failures, and the
// summary of clips and LUT at the right.
class StatusBarView : public QWidget {
    Q_OBJECT

public:
    explicit StatusBarView(AppModel& model, QWidget* parent = nullptr);

    // "3 clips · Warm.cube"
    static QString summary(qsizetype clipCount, const QString& lutFileName);

    QProgressBar* progressBar() const { return progress_; }
    QPushButton* stopButton() const { return stop_; }
    QPushButton* stopAfterCurrentButton() const { return stopAfterCurrent_; }
    QPushButton* retryButton() const { return retry_; }
    TextLabel* estimateLabel() const { return estimate_; }
    TextLabel* statusLabel() const { return status_; }
    TextLabel* summaryLabel() const { return summary_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    AppModel& model_;
    ExportController& exporter_;
    QProgressBar* progress_ = nullptr;
    QPushButton* stop_ = nullptr;
    QPushButton* stopAfterCurrent_ = nullptr;
    QPushButton* retry_ = nullptr;
    TextLabel* status_ = nullptr;
    TextLabel* estimate_ = nullptr;
    TextLabel* summary_ = nullptr;
};
