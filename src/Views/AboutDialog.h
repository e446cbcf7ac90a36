#pragma once

#include <QDialog>

class FFmpegService;
class QLabel;

// Help ▸ About: the program's version and licence, and the ffmpeg and mpv it found here.
class AboutDialog : public QDialog {
    Q_OBJECT

public:
    explicit AboutDialog(FFmpegService& ffmpeg, QWidget* parent = nullptr);

    static QString programVersion();
    QLabel* toolsLabel() const { return tools_; }
    // The ffmpeg line has its answer (the version or "not found").
    bool toolsKnown() const { return toolsKnown_; }

private:
    void showTools(const QString& ffmpegVersion);

    QLabel* tools_ = nullptr;
    bool toolsKnown_ = false;
};
