#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

// What the model asks when the user picks files or a folder. The app answers with QFileDialog; tests answer
// it themselves, so the model needs no widgets.
struct FileChooserRequest {
    enum class Kind { files, folder };
    // Which of the program's dialogs asks: each opens where the same dialog was last answered.
    enum class Purpose { clips, lut, watermark, outputFolder };

    Kind kind = Kind::files;
    Purpose purpose = Purpose::clips;
    bool allowsMultiple = false;
    bool canCreateDirectories = false;
    QString message;         // the dialog's title
    QString prompt;          // the accept button's text; empty keeps the dialog's own
    QStringList nameFilters; // "Videos (*.mp4 *.MP4 …)", then "All files (*)"
};

class FileChooser {
public:
    virtual ~FileChooser() = default;

    // The chosen files or folder; empty when the user cancelled.
    virtual QList<QUrl> choose(const FileChooserRequest& request) = 0;
};
