#pragma once

#include <QIcon>
#include <QString>

// The pictures the window uses, by what they mean. Each comes from the desktop's icon theme under its
// freedesktop name when the theme has it, else from a small SVG of our own.
namespace Icons {

enum class Symbol {
    add,         // plus
    remove,      // minus
    clips,       // a stack of film
    trimmed,     // scissors
    done,        // a green check in a circle
    failed,      // an orange warning triangle
    lut,         // a cube
    image,       // a photo
    folder,      // a folder
    exportFiles, // an arrow into a tray
    film,        // a strip of film (nothing to show yet)
    eye,         // an eye (a picture that cannot be shown here)
    play,        // a triangle pointing right
    pause,       // two bars
    stop,        // a square
    playAll,     // a play mark on a stack
};

// The freedesktop name looked up in the theme; empty for symbols that keep our own picture (the status
// marks, whose colour is their meaning, the LUT cube, which no theme names, and the outline symbols drawn
// tinted on the dark picture ground).
QString themeName(Symbol symbol);
// Our own picture, in the resources.
QString fallbackPath(Symbol symbol);
QIcon icon(Symbol symbol);

} // namespace Icons
