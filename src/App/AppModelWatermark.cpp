#include "App/AppModel.h"
#include "App/ExportController.h"
#include "App/LookController.h"

#include "Export/ExportStaging.h"
#include "Models/MediaType.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <variant>

namespace {

QString watermarkFilter() {
    QStringList sorted(MediaType::watermarkExtensions().begin(), MediaType::watermarkExtensions().end());
    sorted.sort();
    QStringList patterns;
    for (const QString& extension : sorted) {
        patterns << QStringLiteral("*.") + extension << QStringLiteral("*.") + extension.toUpper();
    }
    return AppModel::tr("Watermark images (%1)").arg(patterns.join(QLatin1Char(' ')));
}

} // namespace

double AppModel::previewVideoAspect() const {
    // The picture's own shape: during a run the selection moves on while the preview keeps its clip.
    if (const auto clip = previewClipID_ ? previewClip() : selectedClip();
        clip && clip->width && clip->height && *clip->width >= 1 && *clip->height >= 1) {
        return double(*clip->width) / double(*clip->height);
    }
    const std::optional<QImage>& still = sourcePreview_ ? sourcePreview_ : gradedPreview_;
    if (still && still->height() > 0) {
        return double(still->width()) / double(still->height());
    }
    return 16.0 / 9.0;
}

void AppModel::chooseWatermark() {
    if (exporter_->isConverting()) {
        return;
    }
    FileChooserRequest request;
    request.kind = FileChooserRequest::Kind::files;
    request.purpose = FileChooserRequest::Purpose::watermark;
    request.message = tr("Select a transparent PNG or SVG");
    request.nameFilters = {watermarkFilter(), tr("All files (*)")};
    const auto urls = runChooser(request);
    if (urls && !urls->isEmpty()) {
        look_->setWatermark(urls->first());
    }
}
