#include "CliCommands.h"
#include "CliHelp.h"
#include "CliOptions.h"
#include "CliOutput.h"
#include "StopSignals.h"

#include "Export/Translation.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>

#include <clocale>
#include <cstdio>

namespace {

// Our own lines are the program's output; Qt's chatter about the headless platform (no XDG runtime folder,
// no fonts) would only bury them. Real failures still come through.
void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        std::fputs((message + u'\n').toUtf8().constData(), stderr);
    }
}

QCoro::Task<void> runCommand(CliOptions options, StopSignals* stops, int* status) {
    switch (options.command) {
    case CliCommand::probe:
        *status = co_await CliCommands::probe(std::move(options), stops);
        break;
    case CliCommand::convert:
        *status = co_await CliCommands::convert(std::move(options), stops);
        break;
    case CliCommand::still:
        *status = co_await CliCommands::still(std::move(options), stops);
        break;
    case CliCommand::grade:
        *status = CliCommands::grade(options);
        break;
    case CliCommand::help:
    case CliCommand::version:
        break;
    }
    QCoreApplication::exit(*status);
}

} // namespace

int main(int argc, char* argv[]) {
    qInstallMessageHandler(quietMessages);
    // Headless by design: no display is needed, whatever the environment says.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Loomcut"));
    QGuiApplication::setApplicationVersion(QStringLiteral(LOOMCUT_VERSION));
    // Qt took the process locale from the environment; libmpv and our number texts need C numerics.
    std::setlocale(LC_NUMERIC, "C");
    const Translation translation{QLocale()};

    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const auto parsed = parseCliArguments(arguments);
    if (const auto* error = std::get_if<CliUsageError>(&parsed)) {
        CliOutput::printError(error->message);
        std::fputs(cliUsage().toUtf8().constData(), stderr);
        return CliCommands::exitUsage;
    }
    CliOptions options = std::get<CliOptions>(parsed);
    if (options.command == CliCommand::help) {
        std::fputs(cliHelp(options.helpTopic).toUtf8().constData(), stdout);
        return CliCommands::exitOK;
    }
    if (options.command == CliCommand::version) {
        CliOutput::printLine(QStringLiteral("loomcut-cli ") + QStringLiteral(LOOMCUT_VERSION));
        return CliCommands::exitOK;
    }

    StopSignals stops;
    int status = CliCommands::exitFailed;
    QTimer::singleShot(0, &app, [&] { runCommand(std::move(options), &stops, &status); });
    return QGuiApplication::exec();
}
