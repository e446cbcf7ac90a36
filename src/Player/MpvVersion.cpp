#include "Player/MpvVersion.h"

#include <mpv/client.h>

QString mpvVersion() {
    mpv_handle* handle = mpv_create();
    if (handle == nullptr) {
        return {};
    }
    // The property needs no initialised player: it is the library's own build string.
    char* text = mpv_get_property_string(handle, "mpv-version");
    QString version = text != nullptr ? QString::fromUtf8(text) : QString();
    mpv_free(text);
    mpv_terminate_destroy(handle);
    return version;
}
