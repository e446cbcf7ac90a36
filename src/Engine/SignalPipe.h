#pragma once

#include <QObject>

#include <initializer_list>

class QSocketNotifier;

// Turns process signals (SIGTERM, SIGINT, SIGHUP, …) into a Qt signal on the thread that made it, so that
// a program can stop its tools and remove its working files before it exits. The handler only writes the
// signal's number into a pipe, the one thing a signal handler may safely do; the event loop reads it. One
// per process: a second one installs nothing (isInstalled() false). The handlers go back to the default
// when it is destroyed.
class SignalPipe : public QObject {
    Q_OBJECT

public:
    SignalPipe(std::initializer_list<int> signalNumbers, QObject* parent = nullptr);
    ~SignalPipe() override;

    bool isInstalled() const { return notifier_ != nullptr; }

    // Sets a handler that restarts the calls it interrupts; SIG_DFL puts the default back.
    static void setHandler(int signal, void (*handler)(int));

signals:
    // One or more of the signals arrived since the last time; first is the first of them.
    void arrived(int first);

private:
    void readPipe();

    QSocketNotifier* notifier_ = nullptr;
    int signals_[8] = {};
    int signalCount_ = 0;
};
