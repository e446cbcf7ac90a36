/*
 * Ties a hidden, uniquely named file beside an output to one object's life: construction locks its
 * path and registers it, destruction deletes whatever still stands there and takes the path out
 * again.
 */
#include "Engine/WorkingFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

namespace {

const QLatin1String mark(".loomcut-");
const QLatin1String partialSuffix(".partial");
// The name only helps a person looking into the folder; a long one is cut, so that the marked name still
// fits the file system's limit of 255 bytes.
constexpr int maxBaseLength = 80;

} // namespace

WorkingFile::WorkingFile(const QString& output, std::weak_ptr<Registry> registry)
    : path_(nameFor(output))
    , registry_(std::move(registry))
    , lock_(path_) {
    if (const auto files = registry_.lock()) {
        files->insert(path_);
    }
}

WorkingFile::~WorkingFile() {
    const QFileInfo info(path_);
    // exists() follows links and is false for a dangling one, so isSymLink() is asked too. lock_
    // is destroyed only after this body, once the file is gone.
    if (info.exists() || info.isSymLink()) {
        QFile::remove(path_);
    }
    if (const auto files = registry_.lock()) {
        files->erase(path_);
    }
}

QString WorkingFile::nameFor(const QString& output) {
    const QFileInfo info(QFileInfo(output).absoluteFilePath());
    // Only the last extension counts: /v/a.b.mp4 becomes /v/.a.b.loomcut-UUID.partial.mp4, and an
    // output without one ends in .partial.
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    return info.dir().filePath(QLatin1Char('.') + info.completeBaseName().left(maxBaseLength) + mark +
                               QUuid::createUuid().toString(QUuid::WithoutBraces) + partialSuffix + suffix);
}

bool WorkingFile::isWorkingName(const QString& fileName) {
    // Spells out mark and partialSuffix again, so a change to either must be made here too.
    const QRegularExpression pattern(
        QStringLiteral("^\\..*\\.loomcut-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"
                       "\\.partial(\\.[^./]+)?$"));
    return pattern.match(fileName).hasMatch();
}
