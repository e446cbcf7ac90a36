// Clip-row pictures against the preview, as a user meets them: a folder of clips dropped at once.
//
//   bench_thumbnails DIR on|off   adds every .mp4 in DIR to a fresh model, with the row pictures on or off,
//                                 and prints when the selected clip's preview showed, when the probe pass
//                                 ended and (on) when the last picture arrived
//   bench_thumbnails DIR ffmpeg   runs the same single-frame extractions straight, two at a time
#include "App/AppModel.h"
#include "App/ClipThumbnails.h"
#include "App/PreviewClock.h"
#include "App/PreviewController.h"
#include "Engine/Stills.h"
#include "Engine/ToolRunner.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <clocale>
#include <cstdio>

namespace {

// Lists the folder's own .mp4 files sorted by name, so repeated runs add the same clips in the
// same order. Subfolders are not entered, and a folder that does not exist gives an empty list.
QStringList clipsIn(const QString& folder) {
    QStringList paths;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.mp4")}, QDir::Files, QDir::Name)) {
        paths << QDir(folder).filePath(name);
    }
    return paths;
}

// Works by timing signals: the clock starts just before the drop, each handler notes when its
// milestone is reached, and a timer ends the event loop once all are in. A milestone that is never
// reached stays at -1 and is printed so.
int withModel(const QStringList& clips, bool thumbnails) {
    // Declared before the model so that the folder is removed only after the model that works in
    // it is gone.
    QTemporaryDir work;
    AppModel model(work.path(), nullptr, {{"ao", "null"}});
    model.setThumbnailsEnabled(thumbnails);
    QElapsedTimer clock;
    double previewShown = -1;
    double probed = -1;
    double lastPicture = -1;
    int pictures = 0;
    // Both signals below lead here because either a playable clock or a source still counts as a
    // picture on show. The check for a negative value keeps the first time and ignores later
    // changes.
    const auto checkPreview = [&] {
        if (previewShown < 0 && (model.preview().clock().isPlayable() || model.preview().sourceStill())) {
            previewShown = clock.nsecsElapsed() / 1e6;
        }
    };
    QObject::connect(&model.preview().clock(), &PreviewClock::isPlayableChanged, &model, checkPreview);
    QObject::connect(&model.preview(), &PreviewController::sourceStillChanged, &model, checkPreview);
    QObject::connect(&model, &AppModel::probePassFinished, &model, [&] {
        if (probed < 0) {
            probed = clock.nsecsElapsed() / 1e6;
        }
    });
    // The signal alone does not prove there is a picture, so only changes that leave one for the
    // clip are counted.
    QObject::connect(&model.thumbnails(), &ClipThumbnails::thumbnailChanged, &model, [&](const QUuid& id) {
        if (model.thumbnails().thumbnail(id)) {
            ++pictures;
            lastPicture = clock.nsecsElapsed() / 1e6;
        }
    });
    QList<QUrl> urls;
    for (const QString& path : clips) {
        urls << QUrl::fromLocalFile(path);
    }
    clock.start();
    model.addURLs(urls);
    QTimer poll;
    poll.start(5);
    QObject::connect(&poll, &QTimer::timeout, &model, [&] {
        // With the pictures off none will arrive, so their count must not hold up the end.
        const bool done = previewShown >= 0 && probed >= 0 && (!thumbnails || pictures >= clips.size());
        // Gives up after 120 seconds, so a clip that never shows or gets no picture cannot keep
        // the program running for ever.
        if (done || clock.elapsed() > 120000) {
            QApplication::quit();
        }
    });
    QApplication::exec();
    std::printf("pictures %s: %lld clips, preview shown after %.0f ms, probe pass ended after %.0f ms",
                thumbnails ? "on" : "off", (long long)clips.size(), previewShown, probed);
    if (thumbnails) {
        std::printf(", %d pictures, the last after %.0f ms (%d ffmpeg calls)", pictures, lastPicture,
                    model.thumbnails().calls());
    }
    std::printf("\n");
    return 0;
}

// Gives the figure to hold the model's pictures against: the same ffmpeg arguments with no model
// or event loop around them.
int straight(const QStringList& clips) {
    QTemporaryDir out;
    QElapsedTimer clock;
    clock.start();
    QList<QProcess*> running;
    int next = 0;
    while (next < clips.size() || !running.isEmpty()) {
        // Fills the free places up to the limit the model's own pictures keep to, so both
        // measurements run equally many calls at once.
        while (running.size() < ClipThumbnails::maximumRunning && next < clips.size()) {
            auto* process = new QProcess;
            // ffmpeg reads commands from its standard input, so it is given an empty one.
            process->setStandardInputFile(QProcess::nullDevice());
            process->start(ToolRunner::binaryURL(QStringLiteral("ffmpeg")),
                           stills::extractFrameArguments(clips.at(next), 0.1,
                                                         out.filePath(QString::number(next) + ".png"),
                                                         ClipThumbnails::pictureWidth));
            running << process;
            ++next;
        }
        // Waits for the oldest call, without a time limit. If a younger one ends first, its place
        // stays empty until the oldest is done.
        running.first()->waitForFinished(-1);
        delete running.takeFirst();
    }
    std::printf("ffmpeg straight: %lld single-frame extractions two at a time in %.0f ms\n",
                (long long)clips.size(), clock.nsecsElapsed() / 1e6);
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Must come after the QApplication, which on Unix takes over the user's locale. libmpv needs
    // the C numeric format, with a point in decimal numbers.
    std::setlocale(LC_NUMERIC, "C");
    const QStringList args = QApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: bench_thumbnails DIR on|off|ffmpeg\n");
        return 2;
    }
    const QStringList clips = clipsIn(args[1]);
    if (args[2] == QLatin1String("ffmpeg")) {
        return straight(clips);
    }
    return withModel(clips, args[2] == QLatin1String("on"));
}
