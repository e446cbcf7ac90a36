#pragma once

#include <QMetaObject>
#include <QObject>

// The result of one load, handed from the player's event handler to the waiting load() through the event
// loop, so the coroutine never resumes inside mpv's event drain. The first result wins.
class PlayerLoadWaiter : public QObject {
    Q_OBJECT

public:
    void finish(bool ok) {
        if (finished_) {
            return;
        }
        finished_ = true;
        QMetaObject::invokeMethod(
            this, [this, ok] { emit done(ok); }, Qt::QueuedConnection);
    }

signals:
    void done(bool ok);

private:
    bool finished_ = false;
};
