#include "Export/Translation.h"
#include "Views/AppCommandLine.h"
#include "Views/AppShell.h"
#include "Views/MainWindow.h"
#include "Views/SingleInstance.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

#include <clocale>
#include <cstdio>

namespace {

// Help, version and a wrong option are printed without a display: the terminal a user asks from may have
// none.
int printOnly(int argc, char* argv[], const AppCommandLine& line) {
    const QCoreApplication core(argc, argv);
    const Translation translation{QLocale()};
    if (line.action == AppCommandLine::Action::wrong) {
        std::fputs(AppCommandLine::unknownOptionText(line.unknown).toLocal8Bit().constData(), stderr);
        return 2;
    }
    const QString text = line.action == AppCommandLine::Action::help ? AppCommandLine::helpText()
                                                                     : AppCommandLine::versionText();
    std::fputs(text.toLocal8Bit().constData(), stdout);
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    if (const auto line = AppCommandLine::printOnly(argc, argv)) {
        return printOnly(argc, argv, *line);
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Loomcut"));
    QApplication::setApplicationVersion(QStringLiteral(LOOMCUT_VERSION));
    // Matches the installed .desktop file, so the desktop groups our windows under its launcher and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.loomcut.Loomcut"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("org.loomcut.Loomcut"),
                                                 QIcon(QStringLiteral(":/app/org.loomcut.Loomcut.svg"))));
    // Qt took the locale from the environment; libmpv refuses to start unless numbers are C.
    std::setlocale(LC_NUMERIC, "C");
    // The menus and messages in the desktop's language, where there is a catalogue for it.
    const Translation translation{QLocale()};

    const AppCommandLine line = AppCommandLine::parse(QApplication::arguments().mid(1));
    if (line.action == AppCommandLine::Action::wrong) {
        std::fputs(AppCommandLine::unknownOptionText(line.unknown).toLocal8Bit().constData(), stderr);
        return 2;
    }

    // A second start gives its files to the Loomcut already running and ends.
    const QStringList& files = line.files;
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
