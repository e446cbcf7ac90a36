#pragma once

#include <QObject>

class SignalPipe;

// SIGTERM (the session is ending), SIGINT and SIGHUP as a Qt signal on the main thread, so that the
// program can stop its tools and remove its working files before it exits. The handler only writes a byte
// into a pipe, the one thing a signal handler may safely do.
class EndSignals : public QObject {
    Q_OBJECT

public:
    explicit EndSignals(QObject* parent = nullptr);

    bool isInstalled() const;

signals:
    void endRequested();

private:
    SignalPipe* pipe_ = nullptr;
};
