// The desktop's services as the program meets them, on a private session bus (the test runs under
// dbus-run-session): another instance, the file manager and the notification service.
#include "../App/AppModelTestSupport.h"

#include "App/FileManager.h"
#include "Views/ClipListView.h"
#include "Views/ContentView.h"
#include "Views/InspectorCards.h"
#include "Views/InspectorView.h"
#include "Views/Palette.h"
#include "Views/RunNotifier.h"
#include "Views/SingleInstance.h"
#include "Views/StatusBarView.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDesktopServices>
#include <QMenu>
#include <QProcess>
#include <QScrollArea>
#include <QThread>
#include <QWidget>

#include <atomic>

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

// The desktop portal's settings, which say whether the user prefers dark or light (1 or 2). It runs on a
// thread of its own: the program reads it with a blocking call at start.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    std::atomic<uint> scheme = 0;

public Q_SLOTS:
    // The portal's old Read answers with the value wrapped in a second variant.
    Q_SCRIPTABLE QDBusVariant Read(const QString& group, const QString& key) {
        const bool known =
            group == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme");
        return QDBusVariant(QVariant::fromValue(QDBusVariant(known ? scheme.load() : 0u)));
    }

Q_SIGNALS:
    Q_SCRIPTABLE void SettingChanged(const QString& group, const QString& key, const QDBusVariant& value);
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
            for (const auto& [name, path] : offered) {
                desktopBus->unregisterService(name);
                desktopBus->unregisterObject(path);
            }
            QDBusConnection::disconnectFromBus(desktopBus->name());
        }
        if (portalThread.isRunning()) {
            // Gone on its own thread, where its signals live.
            QMetaObject::invokeMethod(
                portal.get(), [this] { portal.reset(); }, Qt::BlockingQueuedConnection);
            portalThread.quit();
            portalThread.wait();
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
        offered.emplace_back(name, path);
    }

    std::optional<QDBusConnection> desktopBus;
    std::vector<std::pair<QString, QString>> offered;
    QThread portalThread;
    std::unique_ptr<FakePortal> portal = std::make_unique<FakePortal>();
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

// With neither a file manager on the bus nor anything that opens a folder, Show in Folder says so in the
// status bar instead of doing nothing.
TEST_F(Desktop, ShowInFolderWithoutAFileManagerSaysSo) {
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    const QString folder = QDir(root.path()).filePath(QStringLiteral("graded"));
    QDir().mkpath(folder);
    model->exporter().setOutputFolder(QUrl::fromLocalFile(folder));
    model->exporter().revealOutput();
    ASSERT_TRUE(waitUntil([&] { return model->statusMessage().has_value(); }, 10000));
    EXPECT_EQ(*model->statusMessage(), QStringLiteral("No file manager was found to show ") + folder + u'.');
}

TEST_F(Desktop, ShowInFolderOnAConvertedRowRevealsItsFile) {
    offer(QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
          &fileManager);
    addAndProbe({clip("a.mp4")});
    ClipListView list(*model);
    ASSERT_TRUE(convert());
    const auto output = model->clips().first().outputURL;
    ASSERT_TRUE(output);
    std::unique_ptr<QMenu> menu(list.contextMenuFor(0));
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions().at(2)->text(), QStringLiteral("Show in Folder"));
    menu->actions().at(2)->trigger();
    ASSERT_TRUE(waitUntil([&] { return !fileManager.calls.isEmpty(); }, 5000));
    EXPECT_EQ(fileManager.calls, QStringList{"ShowItems " + output->toString()});
    EXPECT_TRUE(opened.urls.isEmpty());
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

TEST_F(Desktop, TheWindowTakesTheDesktopsColourSchemeAndRepaintsWhenTheUserSwitchesIt) {
    portal->scheme = 1;
    offer(QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
          portal.get());
    portal->moveToThread(&portalThread);
    portalThread.start();
    addAndProbe({clip("a.mp4")});
    ASSERT_TRUE(model->selectedClip());

    const QPalette before = qApp->palette();
    DesktopPalette palette(*qApp);
    EXPECT_TRUE(palette.isDark());
    ContentView content(*model, new QWidget);
    // Tall enough that the whole inspector is in view.
    content.resize(1280, 1200);
    content.show();
    QApplication::processEvents();

    // Points on surfaces drawn in one flat colour each, away from text and rounded corners.
    InspectorView* inspector = content.inspector();
    QWidget* lutCard = inspector->lut()->parentWidget();
    QWidget* convert = inspector->convertButton();
    ClipRowsView* rows = content.clipList()->rows();
    const QRect selectedRow = rows->visualRect(rows->model()->index(0, 0));
    const auto colourAt = [&](QWidget* widget, QPoint at) {
        return content.grab().toImage().pixelColor(widget->mapTo(&content, at)).name();
    };
    const auto colours = [&] {
        return QStringList{
            colourAt(lutCard, {lutCard->width() - 4, lutCard->height() / 2}),
            colourAt(inspector->cards()->widget(), {4, 4}),
            colourAt(rows->viewport(), selectedRow.center() + QPoint(selectedRow.width() / 2 - 8, 0)),
            colourAt(convert, {convert->width() / 2, 3})};
    };
    const auto expected = [](const QPalette& scheme, const QStringList& shown) {
        return QStringList{scheme.color(QPalette::Window).name(), scheme.color(QPalette::Base).name(),
                           scheme.color(QPalette::Highlight).name(), shown.at(3)};
    };
    // The portal tells of a change on its own thread, as QtDBus wants.
    const auto announce = [&](const QString& key, uint value) {
        QMetaObject::invokeMethod(portal.get(), [&portal = *portal, key, value] {
            emit portal.SettingChanged(QStringLiteral("org.freedesktop.appearance"), key,
                                       QDBusVariant(value));
        });
    };
    const QStringList dark = colours();
    EXPECT_EQ(dark, expected(Palette::dark(), dark));

    // The user switches to light while the window is up: the same points repaint in the light colours.
    announce(QStringLiteral("color-scheme"), 2);
    ASSERT_TRUE(waitUntil([&] { return !palette.isDark(); }, 5000));
    QApplication::processEvents();
    const QStringList light = colours();
    EXPECT_EQ(light, expected(Palette::light(), light));
    EXPECT_NE(light.at(3), dark.at(3)) << "the convert button takes the new accent colour";

    // Another setting, or no preference, leaves the scheme alone.
    announce(QStringLiteral("accent-color"), 1);
    announce(QStringLiteral("color-scheme"), 0);
    waitUntil([] { return false; }, 300);
    EXPECT_FALSE(palette.isDark());
    qApp->setPalette(before);
}

} // namespace

#include "DesktopIntegrationTest.moc"
