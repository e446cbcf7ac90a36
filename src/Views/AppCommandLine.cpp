/*
 * Sorts the command line in two stages. printOnly works on the raw argv and answers only when
 * something is to be printed, skipping over Qt's own options; parse works on a list with those
 * options already removed and also collects the files. Both stop at the first argument that
 * decides the action, and both let "--" end the options.
 */
#include "Views/AppCommandLine.h"

#include <cstring>

// The first deciding argument wins: "a.mp4 --version --bad" gives version, and --bad is not looked
// at. Files met before it stay in the result. A lone "-" counts as a file, as does everything
// after "--".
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

namespace {

// The options Qt's application object takes for itself (with one dash or two, some with a value).
bool isQtOption(const char* argument) {
    static const char* const names[] = {
        "platform",        "platformpluginpath",
        "platformtheme",   "plugin",
        "qwindowgeometry", "qwindowicon",
        "qwindowtitle",    "reverse",
        "session",         "style",
        "stylesheet",      "widgetcount",
        "display",         "geometry",
        "title",           "name",
        "nograb",          "dograb",
        "visual",          "qmljsdebugger",
        "testability",     "graphicssystem",
    };
    // Skips one dash or two and compares only up to "=", so "--style=fusion" is looked up as
    // "style" with length 5. Requiring equal lengths keeps a mere prefix such as "-styl" from
    // matching.
    const char* name = argument + (std::strncmp(argument, "--", 2) == 0 ? 2 : 1);
    const size_t length = std::strcspn(name, "=");
    for (const char* known : names) {
        if (std::strlen(known) == length && std::strncmp(name, known, length) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

// No value means the start goes on as usual. File names do not end the scan, so a --help after
// them is still found, and the separate value in "-style fusion" passes because it has no dash.
std::optional<AppCommandLine> AppCommandLine::printOnly(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "--") == 0) {
            return std::nullopt;
        }
        AppCommandLine line;
        if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
            line.action = Action::help;
            return line;
        }
        if (std::strcmp(argument, "--version") == 0) {
            line.action = Action::version;
            return line;
        }
        // Told before Qt looks for a display, which it aborts without.
        if (argument[0] == '-' && argument[1] != '\0' && !isQtOption(argument)) {
            line.action = Action::wrong;
            line.unknown = QString::fromLocal8Bit(argument);
            return line;
        }
    }
    return std::nullopt;
}

// The message ends in its own line break, so the help text follows on a new line.
QString AppCommandLine::unknownOptionText(const QString& option) {
    return AppCommandLineText::tr("loomcut: unknown option %1\n").arg(option) + helpText();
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
