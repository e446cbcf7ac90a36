/*
 * Reads a LUT file into a table, or into an error that names the file. The coroutine checks
 * existence and size on the caller's thread, then runs readFile on a worker and awaits it. Both
 * paths word their errors through refusal.
 */
#include "Export/LUTFiles.h"

#include "Grading/LUTFileReader.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <variant>

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(LUTFiles)
};

} // namespace

namespace LUTFiles {

QString refusal(const QString& path, const QString& reason) {
    return Text::tr("The LUT “%1” cannot be used: %2").arg(QFileInfo(path).fileName(), reason);
}

Result<CubeLUT> readFile(const QString& path) {
    LUTFileResult read = LUTFileReader::read(path);
    if (const auto* refused = std::get_if<LUTRefusal>(&read)) {
        return FFmpegError::conversionFailed(refusal(path, refused->reason));
    }
    // Reached when the variant holds no refusal, so the table is there; moving it out avoids
    // copying a large one.
    return std::get<CubeLUT>(std::move(read));
}

QCoro::Task<Result<CubeLUT>> read(FFmpegService&, QString path, QString, CancelTokenPtr cancel) {
    const QFileInfo info(path);
    if (!info.isFile()) {
        co_return FFmpegError::conversionFailed(refusal(path, message(LUTParseError::unreadable)));
    }
    if (info.size() > maximumFileBytes) {
        co_return FFmpegError::conversionFailed(
            refusal(path, Text::tr("the file is %1 MB, and a LUT file may be at most %2 MB.")
                              .arg(info.size() / (1024 * 1024))
                              .arg(maximumFileBytes / (1024 * 1024))));
    }
    // A named future: g++ 12 mishandles the temporaries of a co_await expression.
    QFuture<Result<CubeLUT>> reading = QtConcurrent::run([path] { return readFile(path); });
    Result<CubeLUT> read = co_await reading;
    // Cancelling does not interrupt the worker: the token is looked at once the read has ended. A
    // null token means the read cannot be cancelled.
    if (cancel && cancel->isCancelled()) {
        co_return FFmpegError::cancelled();
    }
    co_return read;
}

} // namespace LUTFiles
