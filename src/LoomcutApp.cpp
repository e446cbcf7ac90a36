#include "Export/Translation.h"
#include "Views/AppShell.h"
#include "Views/MainWindow.h"
#include "Views/SingleInstance.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

#include <clocale>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Loomcut"));
    // Matches the installed .desktop file, so the desktop groups our windows under its launcher and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.loomcut.Loomcut"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("org.loomcut.Loomcut"),
                                                 QIcon(QStringLiteral(":/app/org.loomcut.Loomcut.svg"))));
    // Qt took the locale from the environment; libmpv refuses to start unless numbers are C.
    std::setlocale(LC_NUMERIC, "C");
    // The menus and messages in the desktop's language, where there is a catalogue for it.
    const Translation translation{QLocale()};

    // A second start gives its files to the Loomcut already running and ends.
    const QStringList files = QApplication::arguments().mid(1);
    SingleInstance instance;
    if (!instance.claim()) {
        QStringList paths;
        for (const QString& file : files) {
            paths << QDir::current().absoluteFilePath(file);
        }
        if (SingleInstance::handOver(paths)) {
            return 0;
        }
    }

    AppShell shell(app, files);
    shell.acceptHandOvers(instance);
    shell.window().show();
    return QApplication::exec();
}
