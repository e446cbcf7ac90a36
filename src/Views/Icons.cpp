/*
 * Turns a symbol into an icon in two steps: a name to look up in the desktop's theme, and the path
 * of an SVG in the resources to fall back on. icon() joins the two and registers the resources
 * first, so callers of it need no setup. fallbackPath() by itself only builds the path and does
 * not register anything.
 */
#include "Views/Icons.h"

#include <mutex>

// The pictures live in this static library's resources, which the linker keeps only when asked for.
static void loadIconResources() {
    static std::once_flag loaded;
    // Q_INIT_RESOURCE has to be used outside any namespace, which is why this function stands
    // before Icons. The once flag lets several threads ask for icons without registering twice.
    std::call_once(loaded, [] { Q_INIT_RESOURCE(icons); });
}

namespace Icons {

QString themeName(Symbol symbol) {
    switch (symbol) {
    case Symbol::add:
        return QStringLiteral("list-add");
    case Symbol::remove:
        return QStringLiteral("list-remove");
    case Symbol::clips:
        return QStringLiteral("video-x-generic");
    case Symbol::trimmed:
        return QStringLiteral("edit-cut");
    case Symbol::image:
        return QStringLiteral("image-x-generic");
    case Symbol::folder:
        return QStringLiteral("folder");
    case Symbol::exportFiles:
        return QStringLiteral("document-save");
    case Symbol::play:
        return QStringLiteral("media-playback-start");
    case Symbol::pause:
        return QStringLiteral("media-playback-pause");
    case Symbol::stop:
        return QStringLiteral("media-playback-stop");
    case Symbol::playAll:
        return QStringLiteral("media-playlist-play");
    // These have no theme name and leave with an empty string, which icon() takes as a sign to use
    // the SVG alone. They are listed in place of a default, so that a compiler checking enum
    // switches can point out a symbol added later.
    case Symbol::done:
    case Symbol::failed:
    case Symbol::lut:
    case Symbol::film:
    case Symbol::eye:
        break;
    }
    return {};
}

QString fallbackPath(Symbol symbol) {
    const char* name = "";
    switch (symbol) {
    case Symbol::add:
        name = "plus";
        break;
    case Symbol::remove:
        name = "minus";
        break;
    case Symbol::clips:
        name = "film-stack";
        break;
    case Symbol::trimmed:
        name = "scissors";
        break;
    case Symbol::done:
        name = "checkmark-circle";
        break;
    case Symbol::failed:
        name = "warning-triangle";
        break;
    case Symbol::lut:
        name = "cube";
        break;
    case Symbol::image:
        name = "photo";
        break;
    case Symbol::folder:
        name = "folder";
        break;
    case Symbol::exportFiles:
        name = "download";
        break;
    case Symbol::film:
        name = "film";
        break;
    case Symbol::eye:
        name = "eye";
        break;
    case Symbol::play:
        name = "play";
        break;
    case Symbol::pause:
        name = "pause";
        break;
    case Symbol::stop:
        name = "stop";
        break;
    case Symbol::playAll:
        name = "play-stack";
        break;
    }
    // Symbol::add gives ":/icons/plus.svg"; the names must match the files in the resources.
    return QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name));
}

QIcon icon(Symbol symbol) {
    loadIconResources();
    // Built before the theme is asked, since fromTheme takes it as the icon to return when the
    // theme lacks the name.
    const QIcon own(fallbackPath(symbol));
    const QString name = themeName(symbol);
    return name.isEmpty() ? own : QIcon::fromTheme(name, own);
}

} // namespace Icons
