#include "Player/ClipPreviewPlayer.h"

#include "Player/PlayerMpv.h"

#include <QMetaObject>

#include <mpv/client.h>
#include <mpv/render.h>

#include <string_view>
#include <utility>

// The view hook: the render context a view attaches, the frame's shown size and turn, and the grade.

void ClipPreviewPlayer::renderUpdateCallback(void* context) {
    auto* self = static_cast<ClipPreviewPlayer*>(context);
    if (!self->renderUpdateQueued_.exchange(true)) {
        QMetaObject::invokeMethod(self, &ClipPreviewPlayer::handleRenderUpdate, Qt::QueuedConnection);
    }
}

void ClipPreviewPlayer::handleRenderUpdate() {
    renderUpdateQueued_ = false;
    if (renderContext_ != nullptr) {
        emit frameReady();
    }
}

QSize ClipPreviewPlayer::displaySize() const {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t rotate = 0;
    if (!loaded_ || handle_ == nullptr ||
        mpv_get_property(handle_, "video-out-params/dw", MPV_FORMAT_INT64, &width) < 0 ||
        mpv_get_property(handle_, "video-out-params/dh", MPV_FORMAT_INT64, &height) < 0 || width <= 0 ||
        height <= 0) {
        return {};
    }
    mpv_get_property(handle_, "video-out-params/rotate", MPV_FORMAT_INT64, &rotate);
    if (rotate % 180 != 0) {
        std::swap(width, height);
    }
    return QSize(int(width), int(height));
}

std::optional<std::int64_t> ClipPreviewPlayer::counter(const char* name) const {
    std::int64_t value = 0;
    if (handle_ == nullptr || mpv_get_property(handle_, name, MPV_FORMAT_INT64, &value) < 0) {
        return std::nullopt;
    }
    return value;
}

int ClipPreviewPlayer::sourceRotation() const {
    std::int64_t rotate = 0;
    if (!softwareRender_ || !loaded_ || handle_ == nullptr ||
        mpv_get_property(handle_, "current-tracks/video/demux-rotation", MPV_FORMAT_INT64, &rotate) < 0) {
        return 0;
    }
    return int(((rotate % 360) + 360) % 360);
}

bool ClipPreviewPlayer::attachRenderContext(mpv_render_param* params) {
    if (handle_ == nullptr || renderContext_ != nullptr) {
        return false;
    }
    // mpv's software renderer cannot turn frames (it stops the process on a rotated clip): there the
    // frames come as stored and the view turns them by sourceRotation().
    softwareRender_ = false;
    for (const mpv_render_param* p = params; p->type != MPV_RENDER_PARAM_INVALID; ++p) {
        if (p->type == MPV_RENDER_PARAM_API_TYPE &&
            std::string_view(static_cast<const char*>(p->data)) == MPV_RENDER_API_TYPE_SW) {
            softwareRender_ = true;
        }
    }
    mpv_set_property_string(handle_, "video-rotate", softwareRender_ ? "no" : "0");
    // The same converter as ffmpeg's stills and Check Export's frame (swscale, bicubic, rounded accurately,
    // chroma interpolated to every pixel), so that the live picture shows the pixels they have. The fast
    // path read a clip up to two code values dark, which the export's contrast (eq, on the clip's own luma
    // codes) turned into a whole luma step and every gain multiplied. Chroma is sited as ffmpeg sites it
    // (centredChroma); mpv would follow the clip's tag (left, for most H.264).
    mpv_set_property_string(handle_, "sws-allow-zimg", softwareRender_ ? "no" : "yes");
    mpv_set_property_string(handle_, "sws-scaler", "bicubic");
    mpv_set_property_string(handle_, "sws-fast", "no");
    mpv_set_property_string(handle_, "vf", centredChroma);
    mpv_set_property_string(handle_, "vo", "libmpv");
    if (const int status = mpv_render_context_create(&renderContext_, handle_, params); status < 0) {
        qCWarning(lcMpv) << "render context not created:" << mpv_error_string(status);
        renderContext_ = nullptr;
        mpv_set_property_string(handle_, "vo", "null");
        return false;
    }
    mpv_render_context_set_update_callback(renderContext_, &ClipPreviewPlayer::renderUpdateCallback, this);
    return true;
}

void ClipPreviewPlayer::detachRenderContext() {
    if (renderContext_ == nullptr) {
        return;
    }
    mpv_set_property_string(handle_, "vo", "null");
    mpv_render_context_set_update_callback(renderContext_, nullptr, nullptr);
    mpv_render_context_free(renderContext_);
    renderContext_ = nullptr;
}
