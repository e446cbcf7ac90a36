#include "Views/AppShell.h"
#include "Views/MainWindow.h"

#include <QApplication>

#include <clocale>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Loomcut"));
    QApplication::setDesktopFileName(QStringLiteral("loomcut"));
    // Qt took the locale from the environment; libmpv refuses to start unless numbers are C.
    std::setlocale(LC_NUMERIC, "C");

    AppShell shell(app, QApplication::arguments().mid(1));
    shell.window().show();
    return QApplication::exec();
}
