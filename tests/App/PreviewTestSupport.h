#pragma once

#include "App/LiveGrade.h"
#include "App/PreviewClock.h"
#include "AppModelTestSupport.h"
#include "Player/ClipPreviewPlayer.h"

// A model whose preview has been through its loads: helpers to wait for the live player and for stills.
class PreviewModelTest : public AppModelTest {
protected:
    // A generated testsrc2 clip of this length (320x180, 25 fps, H.264 with a tone).
    QString clipOf(const QString& name, double seconds) {
        testsupport::ClipSpec spec;
        spec.seconds = seconds;
        return clip(name, spec);
    }
    // The tone alone, AAC, under a video name: the player has no picture to show and ffmpeg no frame.
    QString audioOnly(const QString& name);

    // The selected clip is loaded live and its seek has landed.
    bool waitUntilPlayable(int timeoutMs = 10000);
    // The clip with this id has a still on show and no extraction is under way.
    bool waitUntilStill(int timeoutMs = 15000);

    ClipItem clipAt(int index) const { return model->clips().at(index); }
    QUuid idAt(int index) const { return model->clips().at(index).id; }
};

// The same model on a machine whose player decodes no video at all: every clip goes the still path, as
// one in a codec the player cannot decode would (ffmpeg still reads them all).
class StillPreviewTest : public PreviewModelTest {
protected:
    StillPreviewTest() { playerOptions.append(qMakePair(QByteArray("vid"), QByteArray("no"))); }
};

// Pixels of an image in one format, for exact comparisons.
QImage rgb(const QImage& image);
