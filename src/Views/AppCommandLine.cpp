#include "Views/AppCommandLine.h"

#include <cstring>

AppCommandLine AppCommandLine::parse(const QStringList& arguments) {
    AppCommandLine line;
    bool options = true;
    for (const QString& argument : arguments) {
        if (options && argument == QLatin1String("--")) {
            options = false;
        } else if (options && (argument == QLatin1String("--help") || argument == QLatin1String("-h"))) {
            line.action = Action::help;
            return line;
        } else if (options && argument == QLatin1String("--version")) {
            line.action = Action::version;
            return line;
        } else if (options && argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            line.action = Action::wrong;
            line.unknown = argument;
            return line;
        } else {
            line.files << argument;
        }
    }
    return line;
}

std::optional<AppCommandLine::Action> AppCommandLine::printOnly(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            return std::nullopt;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            return Action::help;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            return Action::version;
        }
    }
    return std::nullopt;
}

QString AppCommandLine::helpText() {
    return AppCommandLineText::tr(
        "Usage: loomcut [FILE...]\n"
        "Colour-grade and export batches of video clips.\n"
        "\n"
        "Files are added as if dropped on the window: videos become clips, a LUT file (.cube, .3dl,\n"
        "and more) the look, a PNG or SVG the watermark, and a folder brings the videos in it. When\n"
        "Loomcut is already running, the files join its window.\n"
        "\n"
        "  -h, --help     show this help and exit\n"
        "  --version      show the version and exit\n"
        "  --             the arguments after it are files, even when they start with a dash\n"
        "\n"
        "loomcut-cli converts without a window; see loomcut-cli --help.\n");
}

QString AppCommandLine::versionText() {
    return QStringLiteral("loomcut ") + QStringLiteral(LOOMCUT_VERSION) + QLatin1Char('\n');
}
