#pragma once

#include <QObject>

class SignalPipe;

// Turns SIGINT, SIGTERM and SIGHUP (the terminal went away) into a Qt signal on the main thread. The handler
// only writes a byte into a pipe (all a signal handler may safely do); the event loop reads it and emits
// stopRequested.
class StopSignals : public QObject {
    Q_OBJECT

public:
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;

    bool isInstalled() const;
    int signalsReceived() const { return received_; }
    // The signal of the first stop (SIGINT, SIGTERM, SIGHUP); 0 before any.
    int firstSignal() const { return first_; }
    // The exit status a run it stopped ends with: 128 + that signal.
    int stoppedStatus() const;

signals:
    void stopRequested();

private:
    SignalPipe* pipe_ = nullptr;
    int received_ = 0;
    int first_ = 0;
};
