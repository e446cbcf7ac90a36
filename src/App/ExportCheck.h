#pragma once

#include "Models/ClipItem.h"
#include "Models/EncodeSettings.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class FFmpegService;
class LookController;
class PreviewController;

// Preview ▸ Check Export: the frame on show rendered by the export's own filters (the proof), kept until
// anything changes what the export or the preview would show there. Lives on the main thread.
class ExportCheck : public QObject {
    Q_OBJECT

public:
    // What the check reads of the rest of the model.
    struct Hooks {
        std::function<std::optional<ClipItem>()> selectedClip;
        std::function<EncodeSettings()> settings;
        std::function<void(const QString& text)> showStatus;
    };

    // The proof is written into workspace and read back from there.
    ExportCheck(FFmpegService& ffmpeg, LookController& look, const PreviewController& preview,
                QString workspace, Hooks hooks, QObject* parent = nullptr);

    const std::optional<QImage>& proof() const { return proof_; }
    bool isChecking() const { return checking_; }
    // Renders the selected clip's frame at the preview's playhead with the grade on the sliders.
    void check();
    // The proof (or the check under way) no longer stands.
    void drop();

signals:
    // The proof came or went, or a check started or ended.
    void changed();

private:
    QCoro::Task<void> render(quint64 serial);

    FFmpegService& ffmpeg_;
    LookController& look_;
    const PreviewController& preview_;
    QString workspace_;
    Hooks hooks_;
    std::optional<QImage> proof_;
    bool checking_ = false;
    // Each check or drop counts up; a render for an older one is dropped.
    quint64 serial_ = 0;
};
