/*
 * Turns a LUT file into a CubeLUT by one of two routes, chosen by the file's suffix. A .cube is
 * parsed on a worker thread; for another format an image of all grid colours is written out,
 * ffmpeg applies the LUT to it, and the resulting pixels are read back as the table. The writer,
 * the ffmpeg arguments and the reader must agree on plane order, float format and grid size.
 * Failures other than a cancellation come back as refusals that name the file.
 */
#include "App/LUTFiles.h"

#include "Engine/FFmpegOutput.h"
#include "Engine/FFmpegService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <cstring>
#include <variant>
#include <vector>

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(LUTFiles)
};

constexpr std::size_t entryCount =
    std::size_t(LUTFiles::sampledSize) * LUTFiles::sampledSize * LUTFiles::sampledSize;

// Planar float G, B, R, as ffmpeg's gbrpf32le lays a frame out; pixel i is grid entry i (red fastest).
QByteArray identityImage() {
    std::vector<float> planes(entryCount * 3);
    const int n = LUTFiles::sampledSize;
    // The index is split into base-33 digits, red lowest. Entry 2293 = 2 × 1089 + 3 × 33 + 16 gets
    // red 16/32 = 0.5, green 3/32 and blue 2/32; dividing by n - 1 makes the last step exactly 1.
    for (std::size_t i = 0; i < entryCount; ++i) {
        const float r = float(i % std::size_t(n)) / float(n - 1);
        const float g = float(i / std::size_t(n) % std::size_t(n)) / float(n - 1);
        const float b = float(i / (std::size_t(n) * std::size_t(n))) / float(n - 1);
        planes[i] = g;
        planes[entryCount + i] = b;
        planes[2 * entryCount + i] = r;
    }
    return QByteArray(reinterpret_cast<const char*>(planes.data()), qsizetype(planes.size() * sizeof(float)));
}

bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // The flush belongs to the result: QFile buffers, so a full disk may show only when the bytes
    // leave the buffer, and ffmpeg must find the whole image.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// The frame ffmpeg wrote, back into RGB triples in entry order.
std::optional<std::vector<float>> tableFrom(const QString& path) {
    QFile file(path);
    // Only one whole frame is accepted: 35,937 entries × 3 floats × 4 bytes = 431,244 bytes. A
    // missing or truncated output, or one in another pixel format, gives no table.
    if (!file.open(QIODevice::ReadOnly) || file.size() != qint64(entryCount * 3 * sizeof(float))) {
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    std::vector<float> planes(entryCount * 3);
    std::memcpy(planes.data(), bytes.constData(), planes.size() * sizeof(float));
    std::vector<float> rgb(entryCount * 3);
    // Undoes the plane order of identityImage: green comes first, blue second and red last, while
    // the table wants red, green, blue for each entry.
    for (std::size_t i = 0; i < entryCount; ++i) {
        rgb[i * 3 + 0] = planes[2 * entryCount + i];
        rgb[i * 3 + 1] = planes[i];
        rgb[i * 3 + 2] = planes[entryCount + i];
    }
    return rgb;
}

} // namespace

namespace LUTFiles {

bool isCube(const QString& path) {
    return QFileInfo(path).suffix().compare(QLatin1String("cube"), Qt::CaseInsensitive) == 0;
}

QString refusal(const QString& path, const QString& reason) {
    // Both texts go into one arg call, so a file name that itself contains %2 is not taken for the
    // second placeholder.
    return Text::tr("The LUT “%1” cannot be used: %2").arg(QFileInfo(path).fileName(), reason);
}

Result<CubeLUT> readCube(const QString& path) {
    CubeLUTResult read = CubeLUT::load(path);
    if (const auto* error = std::get_if<LUTParseError>(&read)) {
        return FFmpegError::conversionFailed(refusal(path, message(*error)));
    }
    return std::get<CubeLUT>(std::move(read));
}

QStringList sampleArguments(const QString& lutPath, const QString& identityPath, const QString& outputPath) {
    // The size is 33x1089: the 33 blue slices lie one below the other, so that reading the pixels
    // row by row follows entry order. Raw video has no header, so the size and pixel format must
    // be stated before the input.
    const QString size = QStringLiteral("%1x%2").arg(sampledSize).arg(sampledSize * sampledSize);
    return {QStringLiteral("-nostdin"),
            QStringLiteral("-hide_banner"),
            QStringLiteral("-loglevel"),
            QStringLiteral("error"),
            QStringLiteral("-y"),
            QStringLiteral("-f"),
            QStringLiteral("rawvideo"),
            QStringLiteral("-pix_fmt"),
            QStringLiteral("gbrpf32le"),
            QStringLiteral("-video_size"),
            size,
            QStringLiteral("-i"),
            ffmpegoutput::toolPath(identityPath),
            QStringLiteral("-vf"),
            QStringLiteral("lut3d=file=") + FFmpegService::escapeFilterPath(lutPath) +
                QStringLiteral(":interp=tetrahedral"),
            QStringLiteral("-frames:v"),
            QStringLiteral("1"),
            QStringLiteral("-f"),
            QStringLiteral("rawvideo"),
            QStringLiteral("-pix_fmt"),
            QStringLiteral("gbrpf32le"),
            ffmpegoutput::toolPath(outputPath)};
}

QCoro::Task<Result<CubeLUT>> read(FFmpegService& ffmpeg, QString path, QString workspace,
                                  CancelTokenPtr cancel) {
    // The strings and the token are taken by value because the coroutine outlives the call; ffmpeg
    // is a reference and must live until the task ends.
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
    if (isCube(path)) {
        // A named future: g++ 12 mishandles the temporaries of a co_await expression.
        QFuture<Result<CubeLUT>> reading = QtConcurrent::run([path] { return readCube(path); });
        Result<CubeLUT> read = co_await reading;
        // The parse itself is not interrupted. A cancellation is noticed only here, and it wins
        // over a refusal as well as over a table.
        if (cancel && cancel->isCancelled()) {
            co_return FFmpegError::cancelled();
        }
        co_return read;
    }
    // Names of their own: two reads may overlap when the user picks again at once.
    const QString stem = QDir(workspace).filePath(QStringLiteral("lut-read-") +
                                                  QUuid::createUuid().toString(QUuid::WithoutBraces));
    const QString identity = stem + QStringLiteral("-identity.raw");
    const QString output = stem + QStringLiteral("-table.raw");
    if (!writeAll(identity, identityImage())) {
        // A failed write may have left part of the image behind.
        QFile::remove(identity);
        co_return FFmpegError::conversionFailed(
            refusal(path, Text::tr("its working copy could not be written in %1.").arg(workspace)));
    }
    const QStringList arguments = sampleArguments(path, identity, output);
    const Result<QString> ran = co_await ffmpeg.run(FFmpegService::binaryURL(QStringLiteral("ffmpeg")),
                                                    arguments, {}, std::move(cancel));
    // The table is taken into memory before the files go, and they go before the result is
    // examined, so every exit below leaves the workspace without them.
    const auto table = ran.ok() ? tableFrom(output) : std::nullopt;
    QFile::remove(identity);
    QFile::remove(output);
    if (!ran.ok()) {
        // Passed on unwrapped, so that the caller can tell a cancelled read from a refused file.
        if (ran.error().isCancelled()) {
            co_return ran.error();
        }
        // Here the tool is absent and the file may be fine, so the error's own message is kept
        // instead of blaming the LUT.
        if (ran.error().kind() == FFmpegError::Kind::missingBinary) {
            co_return FFmpegError::conversionFailed(refusal(path, ran.error().message()));
        }
        // The log gets the last line of ffmpeg's message, while the user gets a general sentence.
        qWarning("ffmpeg could not read the LUT %s: %s", qUtf8Printable(path),
                 qUtf8Printable(ran.error().message().section(QLatin1Char('\n'), -1)));
        co_return FFmpegError::conversionFailed(
            refusal(path, Text::tr("it is not a LUT that ffmpeg can read.")));
    }
    // Reached when ffmpeg reported success but its output was not one full frame.
    if (!table) {
        co_return FFmpegError::conversionFailed(refusal(path, Text::tr("ffmpeg gave no table for it.")));
    }
    // The values come from ffmpeg unchecked, so fromTable may still refuse them.
    CubeLUTResult lut = CubeLUT::fromTable(sampledSize, std::move(*table));
    if (const auto* error = std::get_if<LUTParseError>(&lut)) {
        co_return FFmpegError::conversionFailed(refusal(path, message(*error)));
    }
    co_return std::get<CubeLUT>(std::move(lut));
}

} // namespace LUTFiles
