#include "Views/AppShell.h"
#include "Views/MainWindow.h"

#include <QApplication>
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

    AppShell shell(app, QApplication::arguments().mid(1));
    shell.window().show();
    return QApplication::exec();
}
