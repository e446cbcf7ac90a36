// The desktop's services as the program meets them, on a private session bus (the test runs under
// dbus-run-session): another instance, the file manager and the notification service.
#include "../App/AppModelTestSupport.h"

#include "App/FileManager.h"
#include "Views/RunNotifier.h"
#include "Views/SingleInstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDesktopServices>
#include <QProcess>
#include <QWidget>

using testsupport::waitUntil;

namespace {

// The file manager's interface; with answers off it takes calls and never replies, like a hung one.
class FakeFileManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    bool answers = true;
    QStringList calls;

public Q_SLOTS:
    Q_SCRIPTABLE void ShowItems(const QStringList& uris, const QString&) { take("ShowItems", uris); }
    Q_SCRIPTABLE void ShowFolders(const QStringList& uris, const QString&) { take("ShowFolders", uris); }

private:
    void take(const QString& method, const QStringList& uris) {
        calls << method + QLatin1Char(' ') + uris.join(QLatin1Char(' '));
        if (!answers) {
            setDelayedReply(true);
        }
    }
};

class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QStringList bodies;
    QList<QStringList> actions;

public Q_SLOTS:
    Q_SCRIPTABLE uint Notify(const QString&, uint, const QString&, const QString&, const QString& body,
                             const QStringList& actionList, const QVariantMap&, int) {
        bodies << body;
        actions << actionList;
        return uint(40 + bodies.size());
    }

Q_SIGNALS:
    Q_SCRIPTABLE void ActionInvoked(uint id, const QString& action);
};

// Catches what the program would ask the desktop to open when no file manager answers.
class OpenedUrls : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;

public Q_SLOTS:
    void open(const QUrl& url) { urls << url; }
};

// A second connection of this process plays the desktop's side of the bus.
class Desktop : public AppModelTest {
protected:
    void SetUp() override {
        AppModelTest::SetUp();
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
    }
    void TearDown() override {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        if (desktopBus) {
            desktopBus->unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
            desktopBus->unregisterService(QStringLiteral("org.freedesktop.Notifications"));
            desktopBus->unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
            desktopBus->unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
            QDBusConnection::disconnectFromBus(desktopBus->name());
        }
        AppModelTest::TearDown();
    }

    QDBusConnection& bus() {
        if (!desktopBus) {
            desktopBus.emplace(QDBusConnection::connectToBus(
                QDBusConnection::SessionBus, QStringLiteral("desktop-%1").arg(++connections)));
        }
        return *desktopBus;
    }
    void offer(const QString& name, const QString& path, QObject* object) {
        ASSERT_TRUE(bus().registerObject(
            path, object, QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals));
        ASSERT_TRUE(bus().registerService(name));
    }

    std::optional<QDBusConnection> desktopBus;
    static inline int connections = 0;
    FakeFileManager fileManager;
    FakeNotifications notifications;
    OpenedUrls opened;
};

TEST_F(Desktop, ShowInFolderReachesTheFileManagerAndFallsBackWithoutAHang) {
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/tmp/graded/a.mp4"));
    const QUrl folder = QUrl::fromLocalFile(QStringLiteral("/tmp/graded"));

    // No file manager on the bus: the folder is opened instead.
    FileManager::showItem(file, model.get());
    ASSERT_TRUE(waitUntil([&] { return !opened.urls.isEmpty(); }, 5000));
    EXPECT_EQ(opened.urls, QList<QUrl>{folder});

    // One that answers gets the file, and the folder for the output folder; nothing else is opened.
    offer(QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
          &fileManager);
    opened.urls.clear();
    FileManager::showItem(file, model.get());
    FileManager::showFolder(folder, model.get());
    ASSERT_TRUE(waitUntil([&] { return fileManager.calls.size() == 2; }, 5000));
    EXPECT_EQ(fileManager.calls,
              (QStringList{"ShowItems " + file.toString(), "ShowFolders " + folder.toString()}));
    waitUntil([] { return false; }, 200);
    EXPECT_TRUE(opened.urls.isEmpty());

    // One that takes the call and never answers: the call returns at once, the folder opens after a while.
    fileManager.answers = false;
    FileManager::showItem(file, model.get());
    EXPECT_TRUE(opened.urls.isEmpty()) << "nothing waits for the file manager";
    ASSERT_TRUE(waitUntil([&] { return !opened.urls.isEmpty(); }, 10000));
    EXPECT_EQ(opened.urls, QList<QUrl>{folder});
}

TEST_F(Desktop, ALongRunEndingBehindTheUsersBackIsNotifiedAndShowRevealsTheOutput) {
    offer(QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
          &notifications);
    offer(QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
          &fileManager);
    addAndProbe({clip("a.mp4")});
    QWidget window; // never shown, so never the active window
    RunNotifier notifier(*model, window, 0);
    QList<uint> sent;
    QObject::connect(&notifier, &RunNotifier::notified, [&](uint id) { sent << id; });

    ASSERT_TRUE(convert());
    ASSERT_TRUE(waitUntil([&] { return !sent.isEmpty(); }, 5000));
    ASSERT_EQ(notifications.bodies.size(), 1);
    EXPECT_EQ(notifications.bodies.first(), QStringLiteral("Done: converted 1 clip."));
    EXPECT_TRUE(notifications.actions.first().contains(QStringLiteral("show")));

    // Another program's notification is not ours to act on; ours reveals the output folder.
    emit notifications.ActionInvoked(sent.first() + 100, QStringLiteral("show"));
    emit notifications.ActionInvoked(sent.first(), QStringLiteral("show"));
    ASSERT_TRUE(waitUntil([&] { return !fileManager.calls.isEmpty(); }, 5000));
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(fileManager.calls, QStringList{"ShowFolders " + QUrl::fromLocalFile(outputDir()).toString()});
}

TEST_F(Desktop, AShortRunOrNoServiceGivesNoNotification) {
    addAndProbe({clip("a.mp4")});
    QWidget window;
    int sent = 0;
    {
        // No service at all: the run ends as ever and nothing is sent.
        RunNotifier notifier(*model, window, 0);
        QObject::connect(&notifier, &RunNotifier::notified, [&] { ++sent; });
        ASSERT_TRUE(convert());
        waitUntil([] { return false; }, 500);
    }
    offer(QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
          &notifications);
    RunNotifier notifier(*model, window, 600000);
    QObject::connect(&notifier, &RunNotifier::notified, [&] { ++sent; });
    ASSERT_TRUE(convert());
    waitUntil([] { return false; }, 500);
    EXPECT_EQ(sent, 0);
    EXPECT_TRUE(notifications.bodies.isEmpty());
}

TEST_F(Desktop, ASecondStartHandsItsFilesToTheFirstAndEnds) {
    SingleInstance first;
    ASSERT_TRUE(first.claim());
    QObject::connect(&first, &SingleInstance::filesReceived, model.get(),
                     [this](const QList<QUrl>& urls) { model->addURLs(urls); });
    int activations = 0;
    QObject::connect(&first, &SingleInstance::activationRequested, [&] { ++activations; });

    const QString clipPath = clip("second.mp4");
    QProcess second;
    second.setWorkingDirectory(QFileInfo(clipPath).absolutePath());
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.start(QStringLiteral(LOOMCUT_APP_PATH), {QStringLiteral("second.mp4")});
    ASSERT_TRUE(second.waitForStarted());
    // The first instance answers on this event loop while the second one waits for it.
    ASSERT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(waitUntil([&] { return model->clips().size() == 1; }, 5000));
    EXPECT_EQ(model->clips().first().url, QUrl::fromLocalFile(clipPath));
    EXPECT_EQ(activations, 1);
}

} // namespace

#include "DesktopIntegrationTest.moc"
