/*
 * Lets the user pick a watermark image through the model's file chooser and hands the first choice
 * to the look controller. The chooser does not open while a conversion runs, and a cancelled or
 * empty choice leaves the watermark as it is.
 */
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
    // Both cases are listed because name filters can be case-sensitive: png gives *.png and *.PNG.
    for (const QString& extension : sorted) {
        patterns << QStringLiteral("*.") + extension << QStringLiteral("*.") + extension.toUpper();
    }
    return AppModel::tr("Watermark images (%1)").arg(patterns.join(QLatin1Char(' ')));
}

} // namespace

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
    // Only the first URL is used, even if several come back.
    if (urls && !urls->isEmpty()) {
        look_->setWatermark(urls->first());
    }
}
