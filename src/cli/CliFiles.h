#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

// The files a command reads and writes. Everything read must be a regular file: a pipe or a device would
// block for ever or never end. Everything written appears whole under its name or not at all.
namespace CliFiles {

// "No such file." or "Not a file." for a path that is not a regular file (links followed); absent otherwise.
std::optional<QString> inputProblem(const QString& path);

// Why `output` must not be written: something is there and `overwrite` was not given, it is a folder or
// other non-file, or it is one of `inputs` (never replaced, even with `overwrite`). Absent when it may be.
std::optional<QString> outputProblem(const QString& output, const QStringList& inputs, bool overwrite);

// Writes the image in `format` ("png", "jpeg") to a hidden file beside `output` and moves it into place,
// replacing an existing file only with `overwrite`. Returns the error text when nothing was written.
std::optional<QString> writeImage(const QImage& image, const QString& output, const char* format,
                                  bool overwrite, const QStringList& inputs);

} // namespace CliFiles
