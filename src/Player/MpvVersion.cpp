#include "Player/MpvVersion.h"

#include <mpv/client.h>

QString mpvVersion() {
    mpv_handle* handle = mpv_create();
    if (handle == nullptr) {
        return {};
    }
    // The property answers once the handle is initialised; a quiet one with no outputs costs a few ms.
    mpv_set_option_string(handle, "terminal", "no");
    mpv_set_option_string(handle, "msg-level", "all=no");
    mpv_set_option_string(handle, "vo", "null");
    mpv_set_option_string(handle, "ao", "null");
    if (mpv_initialize(handle) < 0) {
        mpv_terminate_destroy(handle);
        return {};
    }
    char* text = mpv_get_property_string(handle, "mpv-version");
    QString version = text != nullptr ? QString::fromUtf8(text) : QString();
    mpv_free(text);
    mpv_terminate_destroy(handle);
    return version;
}
