/*
 * Settles what surrounds the conversion: which files go in, where results are logged, whether the
 * pinned encoder works, what happens to outputs already there, and the exit status. start() opens
 * the log and then expands the inputs; the encoder check and the look at existing outputs wait on
 * ffmpeg as coroutines and can end or shrink the run. The later methods share recorded_ and
 * resultCounts_: each clip is recorded once, and the totals go out with the summary. Clip indexes
 * used as keys refer to clips_ as settleExisting() leaves it, so that must finish before a clip is
 * looked up by index.
 */
#include "ConvertSession.h"

#include "CliCommands.h"
#include "CliOutput.h"
#include "InputList.h"
#include "ShellQuote.h"
#include "StopSignals.h"

#include "Engine/ToolRunner.h"
#include "Export/ExportFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>

// What a batch user and a farm need around the run: lists of files, resumed runs, results a script can read
// and an encoder that is the same on every machine.

namespace {

// Compares device and inode, not names, so a symbolic or hard link or another spelling of the path
// still matches. A file that cannot be examined, such as a missing one, equals nothing.
bool sameFile(const QString& a, const QString& b) {
    struct stat first = {};
    struct stat second = {};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// The first match in the catalog's order wins; nullopt means the codec has no encoder of that
// kind.
std::optional<EncoderChoice> candidateFor(VideoCodec codec, EncoderPin pin) {
    for (const EncoderChoice& candidate : EncoderCatalog::candidates(codec)) {
        // nvenc has no flag of its own here: it is hardware that is not VAAPI.
        const bool matches = pin == EncoderPin::software ? !candidate.hardware
                             : pin == EncoderPin::vaapi  ? candidate.vaapi
                                                         : candidate.hardware && !candidate.vaapi;
        if (matches) {
            return candidate;
        }
    }
    return std::nullopt;
}

QString pinName(EncoderPin pin) {
    switch (pin) {
    case EncoderPin::software:
        return QStringLiteral("software");
    case EncoderPin::nvenc:
        return QStringLiteral("nvenc");
    case EncoderPin::vaapi:
        return QStringLiteral("vaapi");
    }
    return {};
}

} // namespace

// "-", --files-from and folders become the files they stand for before anything else looks at the names.
bool ConvertSession::expandInputs() {
    // The lambda reads standard input to its end, so it can give the list only once; input that
    // cannot be opened counts as empty.
    const InputList::Expanded expanded =
        InputList::expand(options_.files, options_.filesFrom, options_.recursive, [] {
            QFile input;
            return input.open(stdin, QIODevice::ReadOnly) ? input.readAll() : QByteArray();
        });
    // An unreadable list stops the run, while an empty folder only sets skippedInput_: the other
    // files convert, but the exit status reports a failure.
    if (expanded.unreadable) {
        CliOutput::printError(*expanded.unreadable);
        return false;
    }
    for (const QString& message : expanded.emptyFolders) {
        CliOutput::printError(message);
        skippedInput_ = true;
    }
    options_.files = expanded.files;
    return true;
}

bool ConvertSession::openResults() {
    if (const auto problem = results_.open(options_.json, options_.manifest)) {
        CliOutput::printError(*problem);
        return false;
    }
    printer_.setQuiet(options_.quiet);
    if (options_.verbose) {
        ffmpeg_.setCommandObserver([this](const QString& program, const QStringList& arguments) {
            printer_.message(QStringLiteral("+ ") + ShellQuote::commandLine(program, arguments));
        });
    }
    // One clock serves the whole run: clip start times are readings of it, and the summary's
    // seconds count from here, probing included.
    runClock_.start();
    return true;
}

// Checked before any clip converts: a farm of mixed machines must not quietly make different pictures.
QCoro::Task<bool> ConvertSession::pinEncoder() {
    if (!options_.encoder) {
        co_return true;
    }
    // The session may be destroyed while the check is awaited, so self is tested before any member
    // is touched again.
    const QPointer<ConvertSession> self(this);
    FFmpegService& ffmpeg = ffmpeg_;
    const EncoderPin pin = *options_.encoder;
    const EncoderChoice wanted = candidateFor(settings_.codec, pin).value_or(EncoderChoice());
    const std::optional<EncoderCatalog::Refusal> refusal = co_await ffmpeg.encoders().pin(
        ffmpeg.runner().catalogRunner(), ToolRunner::binaryURL(QStringLiteral("ffmpeg")), wanted);
    // False tells the caller to go no further: either the session is already over, or end() is
    // called below.
    if (!self || phase_ == Phase::ended) {
        co_return false;
    }
    if (!refusal) {
        co_return true;
    }
    QString why;
    switch (*refusal) {
    case EncoderCatalog::Refusal::notListed:
        why = tr("the ffmpeg here has no %1 encoder").arg(wanted.encoderName);
        break;
    case EncoderCatalog::Refusal::noDevice:
        why = tr("%1 needs %2, which this machine does not have")
                  .arg(wanted.encoderName, EncoderCatalog::requiredDevice(wanted));
        break;
    case EncoderCatalog::Refusal::trialFailed:
        why = tr("%1 could not encode a test frame on this machine").arg(wanted.encoderName);
        break;
    }
    printer_.finish();
    CliOutput::printError(QStringLiteral("--encoder ") + pinName(pin) + QStringLiteral(": ") + why);
    end(CliCommands::exitUsage);
    co_return false;
}

// A clip whose first name is already taken: with --skip-existing it is left out when that file is whole
// (as long as it was asked to be), with --overwrite its result replaces the file. Only the first clip of a
// name counts; the others get numbered names as always.
QCoro::Task<void> ConvertSession::settleExisting() {
    if (options_.dryRun || (!options_.skipExisting && !options_.overwrite)) {
        co_return;
    }
    const QPointer<ConvertSession> self(this);
    FFmpegService& ffmpeg = ffmpeg_;
    const CancelTokenPtr stop = probeStop_;
    // A copy, because the loop suspends at each probe: clip must stay a valid reference whatever
    // happens to clips_ meanwhile.
    const QList<ClipItem> clips = clips_;
    QList<ClipItem> kept;
    QSet<QString> names;
    for (qsizetype i = 0; i < clips.size(); ++i) {
        const ClipItem& clip = clips.at(i);
        const QString target = ExportFiles::clipFirstOutputPath(clip, folder_);
        const bool first = !names.contains(target);
        names.insert(target);
        // If two clips aim at the same path, the second is kept without a look at the file, so it
        // can neither be skipped for the first one's result nor replace it.
        if (!first || !QFileInfo(target).isFile()) {
            kept << clip;
            continue;
        }
        // Tested before the skip rule, so --overwrite wins if both options are set.
        if (options_.overwrite) {
            // Replacing a source would destroy what this clip or another still has to read;
            // sameFile() also catches an input named through a link.
            const bool input = std::any_of(clips.cbegin(), clips.cend(), [&](const ClipItem& other) {
                return sameFile(other.url.toLocalFile(), target);
            });
            if (input) {
                printer_.message(tr("%1: %2 is one of the inputs and is not replaced; the result gets "
                                    "another name")
                                     .arg(givenName(clip), shownPath(target)));
            } else {
                // The key is the clip's index in kept, which becomes its index in clips_ below.
                replaces_.insert(int(kept.size()), target);
            }
            kept << clip;
            continue;
        }
        const Result<MediaInfo> made = co_await ffmpeg.probe(target, stop);
        // Leaving here keeps clips_ as it was; clips already recorded as skipped stay recorded and
        // get no second line.
        if (!self || stop->isCancelled() || phase_ == Phase::ended) {
            co_return;
        }
        QString why;
        if (!made.ok()) {
            why = made.error().message();
        } else if (!made.value().duration) {
            why = tr("its length cannot be read");
        } else {
            // Measured against the trimmed length, so the clip's trim must be applied before this.
            // An empty notice means the file is whole.
            why = ExportRun::endedEarlyNotice(*made.value().duration, ExportFiles::playedLength(clip));
        }
        if (why.isEmpty()) {
            const QString there = tr("%1 is already there").arg(shownPath(target));
            // Numbered by the full list: the second of five shows 2/5 even if the first was
            // skipped too.
            printer_.note(
                tr("Skipped %1/%2: %3: %4")
                    .arg(QString::number(i + 1), QString::number(clips.size()), givenName(clip), there));
            record(clip, QStringLiteral("skipped"), shownPath(target), there);
            skippedNames_ << givenName(clip);
            continue;
        }
        printer_.message(tr("%1: %2 is there but not whole (%3); it is converted again under another name")
                             .arg(givenName(clip), shownPath(target), why));
        kept << clip;
    }
    // Replaced only once the loop is through; the list may be empty now, if every clip was
    // skipped.
    clips_ = kept;
}

// Replaces in one step (rename), so that the old file stays whole until the new one takes its name.
void ConvertSession::placeOverResult(int index, QString& output) {
    const auto target = replaces_.constFind(index);
    if (target == replaces_.cend() || output == *target) {
        return;
    }
    // output changes only on success. On failure the new file keeps its own name and the clip
    // still has a result.
    if (std::rename(QFile::encodeName(output).constData(), QFile::encodeName(*target).constData()) == 0) {
        output = *target;
    } else {
        printer_.message(tr("%1: could not replace %2 (%3); the result is %4")
                             .arg(givenName(clips_.at(index)), *target,
                                  QString::fromLocal8Bit(std::strerror(errno)), output));
    }
}

// Relative to the working folder when the output folder was given so: the same line on every machine of a
// farm, whatever folder each job runs in.
QString ConvertSession::shownPath(const QString& path) const {
    // With --output out in /jobs/7, /jobs/7/out/a.mp4 is shown as out/a.mp4.
    if (options_.output && QDir::isRelativePath(*options_.output)) {
        return QDir::current().relativeFilePath(path);
    }
    return path;
}

// Clips carry absolute paths, which are the keys of givenNames_; a path without an entry is shown
// as it is.
QString ConvertSession::givenName(const ClipItem& clip) const {
    const QString path = clip.url.toLocalFile();
    return givenNames_.value(path, path);
}

void ConvertSession::record(const ClipItem& clip, const QString& status, const std::optional<QString>& output,
                            const std::optional<QString>& reason) {
    // The first status of a clip stands, which lets recordUnfinished() go over the whole list.
    if (recorded_.contains(clip.id)) {
        return;
    }
    recorded_.insert(clip.id);
    if (status == QLatin1String("done")) {
        ++resultCounts_.done;
    } else if (status == QLatin1String("failed")) {
        ++resultCounts_.failed;
    } else if (status == QLatin1String("skipped")) {
        ++resultCounts_.skipped;
    } else if (status == QLatin1String("stopped")) {
        ++resultCounts_.stopped;
    } else {
        ++resultCounts_.notConverted;
    }
    // The clip is counted by now, log or no log; only the line is left out.
    if (!results_.isActive()) {
        return;
    }
    ResultLog::Clip line;
    line.input = givenName(clip);
    line.output = output;
    line.status = status;
    line.reason = reason;
    const qsizetype index = clips_.indexOf(clip);
    if (const auto started = clipStartedAt_.constFind(int(index)); started != clipStartedAt_.cend()) {
        // Milliseconds to seconds: started at 4000, recorded at 9500, gives 5.5. A clip that never
        // started gets no time.
        line.seconds = double(runClock_.elapsed() - *started) / 1000.0;
    }
    if (status == QLatin1String("done")) {
        if (clip.fps && *clip.fps > 0) {
            // Worked out from the trimmed length, not counted: 10 s at 29.97 fps is 299.7, written
            // as 300.
            line.frames = qint64(std::llround(ExportFiles::playedLength(clip) * *clip.fps));
        }
        line.encoder = encoderName_;
    }
    results_.add(line);
}

// Every clip gets its line, also those the run never reached.
void ConvertSession::recordUnfinished() {
    for (qsizetype i = 0; i < clips_.size(); ++i) {
        const bool started = clipStartedAt_.contains(int(i));
        record(clips_.at(i), stopping_ ? QStringLiteral("stopped") : QStringLiteral("not-converted"),
               std::nullopt,
               stopping_ ? (started ? tr("stopped while it converted") : tr("stopped before it started"))
                         : tr("the run ended before it"));
    }
}

int ConvertSession::finalStatus(bool allDone) const {
    // A stop outranks everything, even when all clips are done.
    if (stopping_) {
        return stops_ ? stops_->stoppedStatus() : CliCommands::exitStopped;
    }
    return allDone && !skippedInput_ ? CliCommands::exitOK : CliCommands::exitFailed;
}

// With --json standard output holds only JSON lines: the status line goes to standard error instead.
void ConvertSession::reportSummary(const QString& statusText, int status) {
    printer_.finish();
    if (results_.isActive()) {
        // The totals are written as they stand, so every clip must be recorded before this.
        resultCounts_.exitStatus = status;
        resultCounts_.seconds = double(runClock_.elapsed()) / 1000.0;
        results_.add(resultCounts_);
    }
    if (options_.json) {
        CliOutput::printNote(statusText);
    } else {
        printStatus(statusText);
    }
}
