#pragma once

#include "App/FileChooser.h"
#include "Models/EncodeSettings.h"
#include "Models/WatermarkSettings.h"

#include <QHash>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>

// What the window keeps between starts. Clip lists and grades are not kept: they belong to a project,
// which Loomcut does not have.
struct SavedSettings {
    // The window's normal (not maximised) frame, in device-independent pixels of the virtual desktop.
    std::optional<QRect> windowGeometry;
    bool windowMaximized = false;
    // Clip list, preview and inspector widths.
    QList<int> splitterSizes;
    EncodeSettings encode;
    // Files and folders by path; absent when none was chosen.
    std::optional<QString> lut;
    std::optional<QString> outputFolder;
    std::optional<QString> watermark;
    // Its placement, as WatermarkSettings holds it.
    double watermarkX = WatermarkSettings{}.x;
    double watermarkY = WatermarkSettings{}.y;
    double watermarkWidth = WatermarkSettings{}.widthFraction;
    double watermarkOpacity = WatermarkSettings{}.opacity;
    QHash<FileChooserRequest::Purpose, QString> dialogFolders;
    // Most recent first.
    QStringList recentLUTs;

    bool operator==(const SavedSettings&) const = default;
};

// The settings file: an INI file that QSettings reads, in the XDG config folder. A file that is missing,
// cannot be read or is not ours gives the defaults (and one log line); saving replaces it in one step, so
// that a crash or a full disk leaves the previous file whole.
class AppSettings {
public:
    // file: the settings file; by default <XDG config>/Loomcut/Loomcut.conf.
    explicit AppSettings(QString file = defaultFile());

    static QString defaultFile();
    const QString& file() const { return file_; }

    // Values that no longer make sense (a LUT or folder that has gone, a codec this version does not know)
    // are left at their defaults one by one.
    SavedSettings load() const;
    // False, with the file as it was, when it could not be written.
    bool save(const SavedSettings& settings) const;

    // The recent-LUTs list after using path: it goes to the front, once, and the list keeps five.
    static QStringList withRecent(QStringList recent, const QString& path);
    static constexpr int recentLimit = 5;

private:
    QString file_;
};
