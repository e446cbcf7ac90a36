/*
 * Puts a shown main window under the view tests and acts on it as a user would. SetUp builds the
 * window over the model the base fixture made, and TearDown waits for the encoder lookup and then
 * drops the window before that model goes. The screenshot helpers return at once unless
 * LOOMCUT_SCREENSHOT_DIR names a folder. The file dialog helper has to be called before the step
 * that opens the dialog, since it only starts a timer and the event loop gives the answer later.
 */
#include "WindowTestSupport.h"

#include "Views/MainWindow.h"
#include "Views/Palette.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QTimer>

void WindowTest::SetUp() {
    AppModelTest::SetUp();
    window = std::make_unique<MainWindow>(*model);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
}

void WindowTest::TearDown() {
    EXPECT_TRUE(waitForEncoderHint(*model));
    // The window was built over the model, so it goes before the base class takes the model down.
    window.reset();
    AppModelTest::TearDown();
}

// Takes over the data, which is deleted on both paths, so the caller passes a heap object and does
// not touch it again.
bool WindowTest::drop(QWidget* target, QMimeData* data, QPoint at) {
    // The receiver of each step is the widget the platform would pick: the deepest one under the point
    // that takes drops, or the parent it hands the drag to.
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) {
        delete data;
        return false;
    }
    QDropEvent dropped(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
    delete data;
    return dropped.isAccepted();
}

void screenshot(QWidget* widget, const QString& name) {
    const QString folder = qEnvironmentVariable("LOOMCUT_SCREENSHOT_DIR");
    if (folder.isEmpty()) {
        return;
    }
    QApplication::processEvents();
    const QPixmap picture = widget->window()->grab();
    EXPECT_TRUE(picture.save(folder + QLatin1Char('/') + name + QStringLiteral(".png")))
        << name.toStdString();
}

void screenshotsInBothPalettes(QWidget* widget, const QString& name) {
    // Asked here as well as in screenshot(), so that an ordinary run skips the palette switches
    // and both waits.
    if (qEnvironmentVariableIsEmpty("LOOMCUT_SCREENSHOT_DIR")) {
        return;
    }
    const QPalette before = QApplication::palette();
    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? Palette::dark() : Palette::light());
        QTest::qWait(200); // the GL picture repaints on its next frame
        screenshot(widget, name + (dark ? QStringLiteral("-dark") : QStringLiteral("-light")));
    }
    QApplication::setPalette(before);
}

bool waitForEncoderHint(AppModel& model) {
    // The words before the encoder's name, in the language the window speaks.
    const auto lead = [](const char* text) {
        // The part before the placeholder: "Software encoding via %1." gives "Software encoding
        // via ".
        return QCoreApplication::translate("ExportController", text).section(QStringLiteral("%1"), 0, 0);
    };
    const QString software = lead("Software encoding via %1.");
    const QString hardware = lead("Hardware encoding via %1.");
    return testsupport::waitUntil(
        [&] {
            const QString hint = model.exporter().exportHint();
            return hint.contains(software) || hint.contains(hardware) || model.exporter().joinsIntoOneVideo();
        },
        30000);
}

namespace {

QFileDialog* openDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog != nullptr && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

} // namespace

void answerNextFileDialog(const QString& folder, const QStringList& names, bool accept, QString* openedIn) {
    auto* poll = new QTimer;
    // Captures by value because this function has returned by the time the timer fires; what
    // openedIn points to must live until then.
    QObject::connect(poll, &QTimer::timeout, poll, [=] {
        QFileDialog* dialog = openDialog();
        if (dialog == nullptr) {
            return;
        }
        // The timer is inside its own signal, so it is deleted later; stopping it keeps a second
        // tick from answering again.
        poll->deleteLater();
        poll->stop();
        if (openedIn != nullptr) {
            *openedIn = dialog->directory().absolutePath();
        }
        dialog->setDirectory(folder);
        QStringList quoted;
        for (const QString& name : names) {
            quoted << QLatin1Char('"') + name + QLatin1Char('"');
        }
        if (auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            field->setText(quoted.join(QLatin1Char(' ')));
        }
        if (accept) {
            // QFileDialog's own accept() is protected; the call through QDialog is virtual and
            // still reaches it.
            static_cast<QDialog*>(dialog)->accept();
        } else {
            dialog->reject();
        }
    });
    poll->start(20);
}
