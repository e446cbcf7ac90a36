/*
 * Gives each test a model over its own temporary folder, makes input files under src, and turns
 * the model's background work into calls that block until it ends or times out. Generated clips
 * live in a cache shared by the tests of the process and are copied into each test's folder. SetUp
 * connects the exporter's end-of-run signal to runsFinished, and convert() and waitForRunEnd()
 * notice the end of a run by that counter going up.
 */
#include "AppModelTestSupport.h"
#include "App/LookController.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <map>

namespace {

// The cache key of a generated clip. A spec field left out of it would let clips that differ only
// there share one file.
QString specKey(const testsupport::ClipSpec& spec) {
    return QStringLiteral("%1-%2x%3-%4-%5-%6-%7")
        .arg(spec.seconds)
        .arg(spec.width)
        .arg(spec.height)
        .arg(spec.fps)
        .arg(spec.audio)
        .arg(spec.videoSource, spec.codecArgs.join(QLatin1Char('_')));
}

// Created on first use and removed at process exit, so it outlives the temporary folder of any
// single test.
QTemporaryDir& clipCache() {
    static QTemporaryDir cache;
    return cache;
}

} // namespace

QList<QUrl> urlsOf(const QStringList& paths) {
    QList<QUrl> urls;
    for (const QString& path : paths) {
        urls << QUrl::fromLocalFile(path);
    }
    return urls;
}

void AppModelTest::SetUp() {
    ASSERT_TRUE(root.isValid());
    QDir(root.path()).mkpath(QStringLiteral("src"));
    model = std::make_unique<AppModel>(workspaceDir(), nullptr, playerOptions);
    model->setFileChooser(&chooser);
    model->exporter().setOutputFolder(QUrl::fromLocalFile(outputDir()));
    EncodeSettings settings;
    settings.codec = VideoCodec::h264;
    settings.quality = QualityPreset::small;
    // One clip at a time, so that the reports come in list order; the tests of clips side by side set
    // their own number.
    settings.jobs = 1;
    model->exporter().setSettings(settings);
    QObject::connect(&model->exporter(), &ExportController::conversionRunFinished,
                     [this] { ++runsFinished; });
}

void AppModelTest::TearDown() {
    // The model goes first: an ffmpeg child still running once it is destroyed was left behind,
    // and fails the test.
    model.reset();
    EXPECT_EQ(testsupport::runningChildTools(QStringLiteral("ffmpeg")), 0) << testsupport::childProcesses();
}

QString AppModelTest::clip(const QString& name, const testsupport::ClipSpec& spec) {
    static std::map<QString, QString> generated;
    const QString key = specKey(spec);
    auto found = generated.find(key);
    if (found == generated.end()) {
        // The map's size numbers the files: clip0.mp4, then clip1.mp4. It grows with each new
        // spec, so no name repeats.
        const QString path = clipCache().filePath(QStringLiteral("clip%1.mp4").arg(generated.size()));
        const QString made = testsupport::makeClip(path, spec);
        EXPECT_FALSE(made.isEmpty()) << "could not generate " << key.toStdString();
        found = generated.emplace(key, made).first;
    }
    const QString target = sourcePath(name);
    QDir().mkpath(QFileInfo(target).absolutePath());
    // QFile::copy does not overwrite, so each name can be used only once within a test.
    EXPECT_TRUE(QFile::copy(found->second, target)) << target.toStdString();
    return target;
}

QString AppModelTest::file(const QString& name, const QByteArray& bytes) {
    const QString target = sourcePath(name);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile out(target);
    // Unlike clip(), writing the same name again replaces the file. The bytes are flushed when out
    // is destroyed on return.
    EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(bytes);
    return target;
}

QString AppModelTest::png(const QString& name, int width, int height) {
    QImage image(width, height, QImage::Format_RGBA8888);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The white area is the middle half each way: a 64x32 image gets a 32x16 rectangle at (16, 8),
    // with a transparent border around it.
    painter.fillRect(QRect(width / 4, height / 4, width / 2, height / 2), Qt::white);
    // The painter must let go of the image before it is saved.
    painter.end();
    const QString target = sourcePath(name);
    EXPECT_TRUE(image.save(target, "PNG"));
    return target;
}

void AppModelTest::addAndProbe(const QStringList& paths) {
    bool finished = false;
    // Connected before the files are added, so that a pass ending inside addURLs is not missed.
    const auto connection =
        QObject::connect(model.get(), &AppModel::probePassFinished, [&] { finished = true; });
    model->addURLs(urlsOf(paths));
    EXPECT_TRUE(testsupport::waitUntil(
        [&] {
            // The signal alone is not enough: another pass may be under way, or a LUT or watermark
            // among the files may still be being read.
            return finished && !model->isProbing() && !model->look().isReadingLUT() &&
                   !model->look().isReadingWatermark();
        },
        30000));
    // The lambda refers to the local finished, so it must not stay connected after this function
    // returns.
    QObject::disconnect(connection);
}

bool AppModelTest::chooseLUT(const QString& path) {
    model->look().setLUT(QUrl::fromLocalFile(path));
    return testsupport::waitUntil([&] { return !model->look().isReadingLUT(); }, 60000);
}

bool AppModelTest::chooseWatermark(const QString& path) {
    model->look().setWatermark(QUrl::fromLocalFile(path));
    return testsupport::waitUntil([&] { return !model->look().isReadingWatermark(); }, 60000);
}

bool AppModelTest::convert(int timeoutMs) {
    // Counted before start(), since a run may end inside that call. If nothing is converting
    // afterwards, the counter tells a run that has already ended from one that never began.
    const int before = runsFinished;
    model->exporter().start();
    if (!model->exporter().isConverting()) {
        return runsFinished > before;
    }
    return testsupport::waitUntil([&] { return runsFinished > before; }, timeoutMs);
}

bool AppModelTest::waitForRunEnd(int timeoutMs) {
    // Only a run that ends after this point counts, so call it while the run is still going; for
    // one already over it waits until the timeout.
    const int before = runsFinished;
    return testsupport::waitUntil([&] { return runsFinished > before; }, timeoutMs);
}

QStringList AppModelTest::outputEntries() const {
    // Sorted by name, so that a test can compare the result with a fixed list.
    return QDir(outputDir())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QList<ClipStatus> AppModelTest::statuses() const {
    QList<ClipStatus> result;
    for (const ClipItem& clip : model->clips()) {
        result << clip.status;
    }
    return result;
}
