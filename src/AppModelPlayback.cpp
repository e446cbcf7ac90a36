#include "AppModel.h"

// Playback of the selected clip inside its trim window, and play-all. Filled in with the preview player.

void AppModel::startPlayback() {}

void AppModel::pausePlayback(bool stopPlayAll)
{
    if (stopPlayAll) {
        setIsPlayingAll(false);
        playAllAfterLoad_ = false;
        consumedPlayAllAdvance_ = false;
    }
}

void AppModel::startPlayAll() {}

void AppModel::persistPlayhead() {}

void AppModel::restoreSelectedPlayhead() {}
