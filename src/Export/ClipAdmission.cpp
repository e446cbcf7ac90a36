/*
 * Screens files in steps, with a translated reason for each refusal: a URL becomes a path, the
 * file itself is checked, then its probe result is judged, and the reasons are joined into one
 * line.
 */
#include "Export/ClipAdmission.h"

#include "Engine/ToolFailure.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSysInfo>

namespace ClipAdmission {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("ClipAdmission", text);
}

} // namespace

std::optional<QString> localPath(const QUrl& url) {
    if (url.scheme() != QLatin1String("file")) {
        return std::nullopt;
    }
    const QString host = url.host();
    // Desktops write file://HOST/path for their own host; another host's files are not ours to read.
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0 &&
        host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) != 0) {
        return std::nullopt;
    }
    // Percent escapes are undone, so /a%20b.mp4 comes back as /a b.mp4.
    const QString path = url.path(QUrl::FullyDecoded);
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return path;
}

QString problemBeforeProbe(const QString& path) {
    const QFileInfo info(path);
    const QString name = info.fileName();
    // Asked first, since isFile() is also false for a missing file; a dangling link counts as
    // missing.
    if (!info.exists()) {
        return tr("%1 does not exist").arg(name);
    }
    if (!info.isFile()) {
        return tr("%1 is not a regular file").arg(name);
    }
    return {};
}

QString refusal(const QString& path, const Result<MediaInfo>& probed) {
    const QString name = QFileInfo(path).fileName();
    if (probed.ok()) {
        return probed.value().isStillImage ? tr("%1 is a still image").arg(name) : QString();
    }
    // This cause is told from other probe errors by its text alone, so a change in that wording on
    // one side only would end in the general answer below.
    if (probed.error().message() == ToolFailure::noVideoStream(path)) {
        return tr("%1 has no picture").arg(name);
    }
    return tr("%1 is not a video").arg(name);
}

QString skippedLine(const QStringList& reasons) {
    if (reasons.isEmpty()) {
        return {};
    }
    const QString list = reasons.join(QStringLiteral("; "));
    // The list goes in last: a %1 in a file's name would otherwise be taken for a placeholder by
    // the next arg().
    return reasons.size() == 1 ? tr("1 file skipped: %1").arg(list)
                               : tr("%1 files skipped: %2").arg(reasons.size()).arg(list);
}

} // namespace ClipAdmission
