#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <optional>

// What `loomcut` was asked on its command line: files to open, or only to print its help or version.
struct AppCommandLine {
    enum class Action { open, help, version, wrong };

    Action action = Action::open;
    QStringList files;
    // For `wrong`: the argument that was not understood.
    QString unknown;

    // Qt's own options (-platform, -style, …) have been taken out by the application object already;
    // "--" ends the options, so that a file may start with a dash.
    static AppCommandLine parse(const QStringList& arguments);
    // Before any application object exists: whether the arguments ask only for help or the version, or
    // hold an option that is neither Loomcut's nor Qt's; none of them needs a display.
    static std::optional<AppCommandLine> printOnly(int argc, char* argv[]);

    static QString helpText();
    static QString unknownOptionText(const QString& option);
    static QString versionText();
};

class AppCommandLineText {
    Q_DECLARE_TR_FUNCTIONS(AppCommandLine)
};
