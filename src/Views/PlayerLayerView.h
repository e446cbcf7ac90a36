#pragma once

#include "Views/VideoFrameView.h"

// The trim editor's picture: the player's frames as they are, the whole frame fitted on black.
class PlayerLayerView : public VideoFrameView {
    Q_OBJECT

public:
    static constexpr int maxDimension = 1280;

    explicit PlayerLayerView(ClipPreviewPlayer* player, QWidget* parent = nullptr,
                             std::optional<PreviewRenderer::Path> path = std::nullopt)
        : VideoFrameView(player, maxDimension, parent, path) {}
};
