#pragma once

#include <QImage>
#include <QString>

#include <optional>

// Decodes the first image of a file as stored, without colour conversion: the extracted still frames and
// the fallback for watermarks.
namespace PixelImage {

std::optional<QImage> load(const QString& path);

} // namespace PixelImage
