/*
 * Makes sound-only clips for the tests and waits for the preview's player or still to be ready.
 */
#include "PreviewTestSupport.h"
#include "App/PreviewController.h"

#include <QFile>

using testsupport::waitUntil;

QString PreviewModelTest::audioOnly(const QString& name) {
    // The static folder outlives the single test, so the tone is encoded once and later calls only
    // copy it.
    static QTemporaryDir cache;
    const QString made = cache.filePath(QStringLiteral("tone.mp4"));
    if (!QFile::exists(made)) {
        testsupport::runTool(QStringLiteral("ffmpeg"), {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi",
                                                        "-i", "sine=duration=1", "-c:a", "aac", made});
    }
    // QFile::copy does not overwrite, so a name already in use fails the check.
    const QString target = sourcePath(name);
    EXPECT_TRUE(QFile::copy(made, target)) << target.toStdString();
    return target;
}

bool PreviewModelTest::waitUntilPlayable(int timeoutMs) {
    return waitUntil(
        [&] {
            // Both are needed: a playable clip may still be seeking, with updates suppressed until
            // it lands.
            return model->preview().clock().isPlayable() &&
                   !model->preview().player().timeUpdatesSuppressed();
        },
        timeoutMs);
}

bool PreviewModelTest::waitUntilStill(int timeoutMs) {
    return waitUntil(
        [&] { return model->preview().sourceStill().has_value() && !model->preview().isMakingStill(); },
        timeoutMs);
}

QImage rgb(const QImage& image) {
    return image.convertToFormat(QImage::Format_RGB888);
}
