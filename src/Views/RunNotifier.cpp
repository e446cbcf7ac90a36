/*
 * Times each conversion and, if it was long enough and the window is not active at its end, sends
 * the status text to the desktop's notification service over the session bus. The conversion's
 * state change must come before conversionRunFinished, as the first stores the verdict on the
 * length that the second uses up. The service's reply gives the id by which actionInvoked() later
 * knows its own notification and reveals the output.
 */
#include "Views/RunNotifier.h"

#include "App/AppModel.h"
#include "App/ExportController.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>
#include <QWidget>

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString showAction = QStringLiteral("show");
// A missing or hung service must not hold anything up.
constexpr int notifyTimeoutMs = 3000;

} // namespace

RunNotifier::RunNotifier(AppModel& model, QWidget& window, int minimumRunMs, QObject* parent)
    : QObject(parent)
    , model_(model)
    , exporter_(model.exporter())
    , window_(&window)
    , minimumRunMs_(minimumRunMs) {
    connect(&exporter_, &ExportController::isConvertingChanged, this, &RunNotifier::conversionStateChanged);
    // The final status text is written when the run has let go of its files.
    connect(&exporter_, &ExportController::conversionRunFinished, this, &RunNotifier::runFinished);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // Connected by the slot's text signature, so the name and the argument types must stay in
        // step with actionInvoked().
        bus.connect(service, path, service, QStringLiteral("ActionInvoked"), this,
                    SLOT(actionInvoked(uint, QString)));
    }
}

void RunNotifier::conversionStateChanged() {
    if (exporter_.isConverting()) {
        run_.start();
        runLongEnough_ = false;
    } else if (run_.isValid()) {
        // The clock stops when converting ends, so the clean-up after it does not count. With a
        // minimum of 10000 ms, a run of exactly 10000 qualifies and one of 9999 does not.
        // Invalidating the timer keeps a repeated signal from judging the run twice.
        runLongEnough_ = run_.elapsed() >= minimumRunMs_;
        run_.invalidate();
    }
}

void RunNotifier::runFinished() {
    if (!runLongEnough_) {
        return;
    }
    // Used up even when the window is active, so that one run cannot notify twice.
    runLongEnough_ = false;
    if (window_ && window_->isActiveWindow()) {
        return;
    }
    notify(model_.statusMessage().value_or(QString()));
}

void RunNotifier::notify(const QString& text) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || text.isEmpty()) {
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("Notify"));
    // Pairs of a key and its label; "default" stands for a click on the notification itself.
    const QStringList actions{QStringLiteral("default"), tr("Show"), showAction, tr("Show")};
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("org.loomcut.Loomcut"));
    // The explicit uint and int keep the types the D-Bus call expects: 0 replaces no earlier
    // notification, and -1 leaves the time on screen to the service.
    call << QStringLiteral("Loomcut") << uint(0) << QStringLiteral("org.loomcut.Loomcut") << tr("Loomcut")
         << text << actions << hints << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, notifyTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        const QDBusPendingReply<uint> reply = *finished;
        // No service, or one that failed: the run's status text in the window says it all the same.
        if (!reply.isError()) {
            // Only the newest id is kept, so an action on an older notification is ignored.
            lastNotification_ = reply.value();
            emit notified(lastNotification_);
        }
        finished->deleteLater();
    });
}

void RunNotifier::actionInvoked(uint id, const QString& action) {
    if (id == 0 || id != lastNotification_) {
        return; // another program's notification
    }
    if (action == showAction || action == QLatin1String("default")) {
        exporter_.revealOutput();
    }
}
