/*
 * Reads and writes the window's settings as an INI file. Loading first decides whether the file is
 * ours and of this format, then checks values one by one, so a bad entry costs only its own
 * setting. Saving builds a complete new file beside the old one, copies over the keys it does not
 * own, and renames it into place. Both directions must agree on key names and on how an absent
 * value is stored.
 */
#include "App/AppSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>
#include <cstdio>

Q_LOGGING_CATEGORY(lcSettings, "loomcut.settings")

namespace {

// Raised when a key changes its meaning; a file of another format starts clean.
constexpr int formatVersion = 1;

const QString formatKey = QStringLiteral("format");

// The groups a Loomcut settings file holds; preview/ is written by hand (the preview's path).
const QStringList knownGroups = {QStringLiteral("window"),  QStringLiteral("export"),
                                 QStringLiteral("look"),    QStringLiteral("watermark"),
                                 QStringLiteral("dialogs"), QStringLiteral("preview")};

// One known group at the top level is enough. This lets a handwritten file without a format key be
// accepted, while an unrelated INI file is turned away.
bool holdsOurKeys(const QSettings& settings) {
    const QStringList groups = settings.childGroups();
    return std::any_of(groups.cbegin(), groups.cend(),
                       [](const QString& group) { return knownGroups.contains(group); });
}

// Loading and saving both take their key from here, so a folder is read back from where it was
// written. There is no default case, so compilers that check enum switches can point out a purpose
// without a key.
QString purposeKey(FileChooserRequest::Purpose purpose) {
    switch (purpose) {
    case FileChooserRequest::Purpose::clips:
        return QStringLiteral("dialogs/clips");
    case FileChooserRequest::Purpose::lut:
        return QStringLiteral("dialogs/lut");
    case FileChooserRequest::Purpose::watermark:
        return QStringLiteral("dialogs/watermark");
    case FileChooserRequest::Purpose::outputFolder:
        return QStringLiteral("dialogs/outputFolder");
    }
    return {};
}

// Loading walks this list, while saving walks the folders it is given. A new purpose has to be
// added here too, or its folder would be written but never read back.
constexpr FileChooserRequest::Purpose purposes[] = {
    FileChooserRequest::Purpose::clips, FileChooserRequest::Purpose::lut,
    FileChooserRequest::Purpose::watermark, FileChooserRequest::Purpose::outputFolder};

// A missing key converts to an empty path and counts as absent, as does a path that is now a
// folder or no longer exists.
std::optional<QString> existingFile(const QSettings& settings, const QString& key) {
    const QString path = settings.value(key).toString();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        return std::nullopt;
    }
    return path;
}

// The same check for folders: a path that names a file is refused.
std::optional<QString> existingFolder(const QSettings& settings, const QString& key) {
    const QString path = settings.value(key).toString();
    if (path.isEmpty() || !QFileInfo(path).isDir()) {
        return std::nullopt;
    }
    return path;
}

// A number inside the range, or the fallback.
double number(const QSettings& settings, const QString& key, double low, double high, double fallback) {
    bool ok = false;
    const double value = settings.value(key).toDouble(&ok);
    // Out-of-range values are replaced, not clamped: an opacity of 1.5 gives the fallback, not 1.
    // Both ends of the range are allowed. A missing key or text that is no number leaves ok false,
    // and the finite check turns away NaN and infinity.
    return ok && std::isfinite(value) && value >= low && value <= high ? value : fallback;
}

} // namespace

AppSettings::AppSettings(QString file)
    : file_(std::move(file)) {}

QString AppSettings::defaultFile() {
    // GenericConfigLocation is $XDG_CONFIG_HOME (~/.config unless set).
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Loomcut/Loomcut.conf"));
}

SavedSettings AppSettings::load() const {
    SavedSettings saved;
    const QFileInfo info(file_);
    if (!info.exists()) {
        qCInfo(lcSettings).noquote() << "no settings at" << file_ << "yet; starting with the defaults";
        return saved;
    }
    QSettings settings(file_, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError || !info.isReadable()) {
        qCWarning(lcSettings).noquote() << "the settings at" << file_ << "cannot be read; starting clean";
        return saved;
    }
    // A file written by hand may leave out the format; one of a later format is not read.
    const bool versioned = settings.contains(formatKey);
    // A format key must match exactly, so 2 is refused, and so is text, which toInt turns into 0.
    // Without the key, the groups decide.
    if ((versioned && settings.value(formatKey).toInt() != formatVersion) ||
        (!versioned && !holdsOurKeys(settings))) {
        qCWarning(lcSettings).noquote()
            << "the settings at" << file_ << "are not Loomcut settings of this version; starting clean";
        return saved;
    }

    // A missing or unreadable rectangle converts to an invalid one, so the geometry stays absent.
    if (const QRect geometry = settings.value(QStringLiteral("window/geometry")).toRect();
        geometry.isValid()) {
        saved.windowGeometry = geometry;
    }
    saved.windowMaximized = settings.value(QStringLiteral("window/maximized")).toBool();
    for (const QVariant& size : settings.value(QStringLiteral("window/splitter")).toList()) {
        bool ok = false;
        const int width = size.toInt(&ok);
        if (!ok || width < 0) {
            // The widths only make sense together, so one bad entry discards those already read:
            // 200, -1, 300 gives an empty list.
            saved.splitterSizes.clear();
            break;
        }
        saved.splitterSizes << width;
    }

    const EncodeSettings defaults;
    // A name that matches no codec gives the default; quality below works the same way.
    saved.encode.codec = videoCodecFromRawValue(settings.value(QStringLiteral("export/codec")).toString())
                             .value_or(defaults.codec);
    saved.encode.quality =
        qualityPresetFromRawValue(settings.value(QStringLiteral("export/quality")).toString())
            .value_or(defaults.quality);
    // The range is checked before the cast drops any fraction: 2.7 becomes 2, while 65 gives the
    // default.
    saved.encode.jobs = int(number(settings, QStringLiteral("export/jobs"), 0, 64, defaults.jobs));
    saved.encode.removeAudio =
        settings.value(QStringLiteral("export/removeAudio"), defaults.removeAudio).toBool();
    saved.encode.keepHdr = settings.value(QStringLiteral("export/keepHdr"), defaults.keepHdr).toBool();
    saved.encode.keepGoing = settings.value(QStringLiteral("export/keepGoing"), defaults.keepGoing).toBool();

    saved.lut = existingFile(settings, QStringLiteral("look/lut"));
    saved.outputFolder = existingFolder(settings, QStringLiteral("export/outputFolder"));
    saved.watermark = existingFile(settings, QStringLiteral("watermark/file"));
    const WatermarkSettings placement;
    saved.watermarkX = number(settings, QStringLiteral("watermark/x"), 0, 1, placement.x);
    saved.watermarkY = number(settings, QStringLiteral("watermark/y"), 0, 1, placement.y);
    // Unlike the other placement values, the width has a lower bound above zero.
    saved.watermarkWidth =
        number(settings, QStringLiteral("watermark/width"), 0.01, 1, placement.widthFraction);
    saved.watermarkOpacity = number(settings, QStringLiteral("watermark/opacity"), 0, 1, placement.opacity);

    for (const FileChooserRequest::Purpose purpose : purposes) {
        if (const auto folder = existingFolder(settings, purposeKey(purpose))) {
            saved.dialogFolders.insert(purpose, *folder);
        }
    }
    // Kept in the list while their files exist; one that comes back later is simply chosen again.
    for (const QString& path : settings.value(QStringLiteral("look/recent")).toStringList()) {
        // File order is kept, so the newest stays first. Missing files and repeats are skipped
        // without using up a place under the limit.
        if (QFileInfo(path).isFile() && !saved.recentLUTs.contains(path) &&
            saved.recentLUTs.size() < recentLimit) {
            saved.recentLUTs << path;
        }
    }
    return saved;
}

bool AppSettings::save(const SavedSettings& saved) const {
    const QFileInfo info(file_);
    if (!QDir().mkpath(info.absolutePath())) {
        qCWarning(lcSettings).noquote() << "the settings folder" << info.absolutePath() << "cannot be made";
        return false;
    }
    // Written beside the file under another name and renamed over it: readers see the old or the new.
    QTemporaryFile staging(info.absoluteFilePath() + QStringLiteral(".XXXXXX"));
    if (!staging.open()) {
        qCWarning(lcSettings).noquote() << "the settings at" << file_ << "cannot be written";
        return false;
    }
    // Closing keeps the file on disk under its reserved name, so QSettings can open it by path.
    // Auto-removal stays on until the rename succeeds, so every earlier return deletes the
    // temporary file.
    staging.close();
    {
        // The inner block ends the life of both QSettings objects before the rename, so neither
        // still holds the files when they are swapped.
        QSettings settings(staging.fileName(), QSettings::IniFormat);
        settings.clear();
        // Keys this program does not write (a setting made by hand) are carried over as they were.
        if (info.isFile()) {
            const QSettings previous(file_, QSettings::IniFormat);
            if (previous.status() == QSettings::NoError) {
                for (const QString& key : previous.allKeys()) {
                    const QString group = key.section(QLatin1Char('/'), 0, 0);
                    // The preview group is known but never written below, so it is carried over
                    // with the unknown groups. Other known groups are left out, which keeps a
                    // dropped value, such as an old dialog folder, from surviving.
                    if (key != formatKey &&
                        (group == QLatin1String("preview") || !knownGroups.contains(group))) {
                        settings.setValue(key, previous.value(key));
                    }
                }
            }
        }
        settings.setValue(formatKey, formatVersion);
        // An absent geometry writes no key, and loading then finds none.
        if (saved.windowGeometry) {
            settings.setValue(QStringLiteral("window/geometry"), *saved.windowGeometry);
        }
        settings.setValue(QStringLiteral("window/maximized"), saved.windowMaximized);
        QVariantList sizes;
        for (const int size : saved.splitterSizes) {
            sizes << size;
        }
        settings.setValue(QStringLiteral("window/splitter"), sizes);
        settings.setValue(QStringLiteral("export/codec"), rawValue(saved.encode.codec));
        settings.setValue(QStringLiteral("export/quality"), rawValue(saved.encode.quality));
        settings.setValue(QStringLiteral("export/jobs"), saved.encode.jobs);
        settings.setValue(QStringLiteral("export/removeAudio"), saved.encode.removeAudio);
        settings.setValue(QStringLiteral("export/keepHdr"), saved.encode.keepHdr);
        settings.setValue(QStringLiteral("export/keepGoing"), saved.encode.keepGoing);
        // An absent path is stored as an empty string, which existingFile and existingFolder read
        // back as absent.
        settings.setValue(QStringLiteral("look/lut"), saved.lut.value_or(QString()));
        settings.setValue(QStringLiteral("look/recent"), saved.recentLUTs);
        settings.setValue(QStringLiteral("export/outputFolder"), saved.outputFolder.value_or(QString()));
        settings.setValue(QStringLiteral("watermark/file"), saved.watermark.value_or(QString()));
        settings.setValue(QStringLiteral("watermark/x"), saved.watermarkX);
        settings.setValue(QStringLiteral("watermark/y"), saved.watermarkY);
        settings.setValue(QStringLiteral("watermark/width"), saved.watermarkWidth);
        settings.setValue(QStringLiteral("watermark/opacity"), saved.watermarkOpacity);
        for (auto folder = saved.dialogFolders.cbegin(); folder != saved.dialogFolders.cend(); ++folder) {
            settings.setValue(purposeKey(folder.key()), folder.value());
        }
        // Forces the write now, so that the status below reports its errors. Left to the
        // destructor, a failure would go unnoticed and the rename would go ahead.
        settings.sync();
        if (settings.status() != QSettings::NoError) {
            qCWarning(lcSettings).noquote() << "the settings at" << file_ << "cannot be written";
            return false;
        }
    }
    // std::rename replaces an existing target on POSIX systems, whereas QFile::rename refuses to.
    if (std::rename(QFile::encodeName(staging.fileName()).constData(),
                    QFile::encodeName(file_).constData()) != 0) {
        qCWarning(lcSettings).noquote() << "the settings at" << file_ << "cannot be replaced";
        return false;
    }
    staging.setAutoRemove(false); // it is the settings file now
    return true;
}

// Removing before prepending moves a reused path instead of repeating it. With a, b, c, d, e,
// using c gives c, a, b, d, e; using f gives f, a, b, c, d.
QStringList AppSettings::withRecent(QStringList recent, const QString& path) {
    recent.removeAll(path);
    recent.prepend(path);
    while (recent.size() > recentLimit) {
        recent.removeLast();
    }
    return recent;
}
