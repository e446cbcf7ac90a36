/*
 * Turns clip results and the run summary into JSON text by joining strings, and hands each line to
 * whichever outputs open() switched on. head() begins an object and leaves it open, member()
 * appends the further fields, and the line builder adds the closing brace. Before open() neither
 * output is on, so add() writes nothing.
 */
#include "ResultLog.h"
#include "CliOutput.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

using CliOutput::jsonNumber;
using CliOutput::jsonString;

namespace {

constexpr int schemaVersion = 1;

QString text(const std::optional<QString>& value) {
    return value ? jsonString(*value) : QStringLiteral("null");
}

// Begins with a comma, so it can only follow an earlier field. Only the name is quoted here; the
// value must already be JSON text: member("done", "3") gives ,"done":3.
QString member(const char* name, const QString& value) {
    return u',' + jsonString(QLatin1String(name)) + u':' + value;
}

QString head(const char* type) {
    return QStringLiteral("{\"schema\":") + QString::number(schemaVersion) +
           member("type", jsonString(QLatin1String(type)));
}

} // namespace

// Absent values are written as null, so every clip line carries the same keys. Seconds are rounded
// to milliseconds: 12.34567 becomes 12346 / 1000, or 12.346.
QString ResultLog::clipLine(const Clip& clip) {
    return head("clip") + member("input", jsonString(clip.input)) + member("output", text(clip.output)) +
           member("status", jsonString(clip.status)) + member("reason", text(clip.reason)) +
           member("seconds", clip.seconds ? jsonNumber(std::round(*clip.seconds * 1000) / 1000)
                                          : QStringLiteral("null")) +
           member("frames", clip.frames ? QString::number(*clip.frames) : QStringLiteral("null")) +
           member("encoder", text(clip.encoder)) + u'}';
}

QString ResultLog::summaryLine(const Summary& summary) {
    return head("summary") + member("done", QString::number(summary.done)) +
           member("failed", QString::number(summary.failed)) +
           member("skipped", QString::number(summary.skipped)) +
           member("stopped", QString::number(summary.stopped)) +
           member("notConverted", QString::number(summary.notConverted)) +
           member("combined", text(summary.combined)) +
           member("exitStatus", QString::number(summary.exitStatus)) +
           member("seconds", jsonNumber(std::round(summary.seconds * 1000) / 1000)) + u'}';
}

// An empty result means success, also when no manifest was asked for.
std::optional<QString> ResultLog::open(bool toStandardOutput, const std::optional<QString>& manifest) {
    toStandardOutput_ = toStandardOutput;
    if (!manifest) {
        return std::nullopt;
    }
    if (QFileInfo(*manifest).isDir()) {
        return CliText::tr("--manifest: %1: Is a folder.").arg(*manifest);
    }
    // A farm job writes its own manifest into a folder that its host may not have yet.
    QDir().mkpath(QFileInfo(*manifest).path());
    // The result of mkpath is not checked: a folder that could not be made surfaces as the open
    // error below.
    manifest_.setFileName(*manifest);
    if (!manifest_.open(QIODevice::WriteOnly | QIODevice::Append)) {
        return CliText::tr("--manifest: %1: %2").arg(*manifest, manifest_.errorString());
    }
    return std::nullopt;
}

void ResultLog::add(const Clip& clip) {
    write(clipLine(clip));
}

void ResultLog::add(const Summary& summary) {
    write(summaryLine(summary));
}

// Each line whole and at once: several slots of a farm may append to one manifest on a shared disk.
void ResultLog::write(const QString& line) {
    if (toStandardOutput_) {
        CliOutput::printLine(line);
    }
    // QFile buffers its writes, so without the flush a line could sit in memory and be lost if the
    // process were killed.
    if (manifest_.isOpen()) {
        manifest_.write((line + u'\n').toUtf8());
        manifest_.flush();
    }
}
