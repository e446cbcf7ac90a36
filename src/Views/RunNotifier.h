#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

class AppModel;
class ExportController;
class QWidget;

// Tells the desktop when a long run ends while the user looks elsewhere: a notification with the run's
// final status and a "Show" action that reveals the output. Silent where no notification service runs.
class RunNotifier : public QObject {
    Q_OBJECT

public:
    static constexpr int defaultMinimumRunMs = 10000;

    RunNotifier(AppModel& model, QWidget& window, int minimumRunMs = defaultMinimumRunMs,
                QObject* parent = nullptr);

Q_SIGNALS:
    // A notification was handed to the service (for the tests and the log).
    void notified(uint id);

private:
    void conversionStateChanged();
    void runFinished();
    void notify(const QString& text);

private Q_SLOTS:
    void actionInvoked(uint id, const QString& action);

private:
    AppModel& model_;
    ExportController& exporter_;
    QPointer<QWidget> window_;
    const int minimumRunMs_;
    QElapsedTimer run_;
    bool runLongEnough_ = false;
    uint lastNotification_ = 0;
};
