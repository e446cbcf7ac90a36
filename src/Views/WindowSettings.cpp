/*
 * Carries the kept choices both ways: restore loads one SavedSettings and hands its parts to the
 * window, the exporter, the file dialogs and the look, and current gathers the same parts back for
 * saveNow. Change signals do not write; they restart a one-second timer whose timeout writes the
 * whole state. The watermark's placement takes a longer way, waiting in pendingPlacement_ until
 * the controller reports the picture as read.
 */
#include "Views/WindowSettings.h"
#include "App/LookController.h"

#include "App/AppModel.h"
#include "App/ExportController.h"
#include "Views/ContentView.h"
#include "Views/FileDialogChooser.h"
#include "Views/MainWindow.h"
#include "Views/RecentLUTsMenu.h"
#include "Views/ScreenFit.h"

#include <QSplitter>

WindowSettings::WindowSettings(AppSettings store, AppModel& model, MainWindow& window,
                               FileDialogChooser& chooser, QObject* parent)
    : QObject(parent)
    , store_(std::move(store))
    , model_(model)
    , window_(window)
    , chooser_(chooser) {
    // Choices come in bursts (a slider-free inspector still changes several at once): one write for each.
    saveSoon_.setSingleShot(true);
    // Each start() begins the interval again, so changes at 0, 400 and 900 ms lead to one write at
    // 1900 ms.
    saveSoon_.setInterval(1000);
    connect(&saveSoon_, &QTimer::timeout, this, &WindowSettings::saveNow);
    for (auto signal : {&ExportController::settingsChanged, &ExportController::outputFolderChanged}) {
        connect(&model_.exporter(), signal, &saveSoon_, qOverload<>(&QTimer::start));
    }
    connect(&model_.look(), &LookController::watermarkChanged, &saveSoon_, qOverload<>(&QTimer::start));
    connect(&model_.look(), &LookController::lutURLChanged, this, &WindowSettings::lutTaken);
    RecentLUTsMenu* menu = window_.recentLUTsMenu();
    // The list is not touched here: the path enters it through lutTaken, once the controller
    // reports the LUT as changed.
    connect(menu, &RecentLUTsMenu::chosen, &model_,
            [this](const QString& path) { model_.look().setLUT(QUrl::fromLocalFile(path)); });
    connect(menu, &RecentLUTsMenu::clearRequested, this, [this] { setRecent({}); });
    connect(&model_.look(), &LookController::watermarkRead, this, [this] {
        if (!pendingPlacement_) {
            return;
        }
        // Copied and cleared before the updates, so a later watermarkRead, such as one for a
        // picture chosen afterwards, does not bring the kept placement back. A picture that leaves
        // the watermark disabled drops it as well.
        const SavedSettings placement = *pendingPlacement_;
        pendingPlacement_.reset();
        if (model_.look().watermark().isEnabled()) {
            model_.look().updateWatermarkLayout(placement.watermarkX, placement.watermarkY,
                                                placement.watermarkWidth);
            model_.look().updateWatermarkOpacity(placement.watermarkOpacity);
        }
    });
}

// Without restore() the live state never came from the store, and writing it would replace what
// was kept. The save reads the model, the window and the chooser, so all three must still exist
// here.
WindowSettings::~WindowSettings() {
    if (restored_) {
        saveNow();
    }
}

void WindowSettings::restore() {
    const SavedSettings saved = store_.load();
    // From here on setRecent may start the timer; whatever the steps below start is cancelled by
    // the stop() at the end.
    restored_ = true;
    if (saved.windowGeometry) {
        ScreenFit::place(window_, *saved.windowGeometry);
    }
    if (saved.windowMaximized) {
        window_.setWindowState(window_.windowState() | Qt::WindowMaximized);
    }
    QSplitter* splitter = window_.content()->splitter();
    // An empty list, or one kept for another number of panes, leaves the splitter's sizes alone.
    if (saved.splitterSizes.size() == splitter->count()) {
        splitter->setSizes(saved.splitterSizes);
    }
    // Joining is asked for each batch anew: a kept "Combine" would surprise the next one.
    EncodeSettings encode = saved.encode;
    encode.concatenateClips = model_.exporter().settings().concatenateClips;
    model_.exporter().setSettings(encode);
    if (saved.outputFolder) {
        model_.exporter().setOutputFolder(QUrl::fromLocalFile(*saved.outputFolder));
    }
    chooser_.setLastFolders(saved.dialogFolders);
    // Set before the LUT: lutTaken adds the restored LUT to recent_, and setting the list
    // afterwards would overwrite that.
    setRecent(saved.recentLUTs);
    if (saved.lut) {
        model_.look().setLUT(QUrl::fromLocalFile(*saved.lut));
    }
    if (saved.watermark) {
        // Stored before setWatermark, so the placement is already waiting however soon the picture
        // is read.
        pendingPlacement_ = saved;
        model_.look().setWatermark(QUrl::fromLocalFile(*saved.watermark));
    }
    saveSoon_.stop(); // what was just read needs no writing
}

SavedSettings WindowSettings::current() const {
    SavedSettings saved;
    // The geometry without maximizing, so that a maximized window keeps the size it goes back to.
    saved.windowGeometry = window_.normalGeometry();
    saved.windowMaximized = window_.isMaximized();
    saved.splitterSizes = window_.content()->splitter()->sizes();
    saved.encode = model_.exporter().settings();
    saved.encode.concatenateClips = false;
    if (const auto lut = model_.look().lutURL()) {
        saved.lut = lut->toLocalFile();
    }
    if (const auto folder = model_.exporter().outputFolder()) {
        saved.outputFolder = folder->toLocalFile();
    }
    const WatermarkSettings watermark = model_.look().watermark();
    if (watermark.url) {
        saved.watermark = watermark.url->toLocalFile();
    }
    saved.watermarkX = watermark.x;
    saved.watermarkY = watermark.y;
    saved.watermarkWidth = watermark.widthFraction;
    saved.watermarkOpacity = watermark.opacity;
    saved.dialogFolders = chooser_.lastFolders();
    saved.recentLUTs = recent_;
    return saved;
}

bool WindowSettings::saveNow() {
    // A direct call makes a waiting write needless, since this one covers the whole state.
    saveSoon_.stop();
    return store_.save(current());
}

void WindowSettings::setRecent(QStringList recent) {
    recent_ = std::move(recent);
    window_.recentLUTsMenu()->setPaths(recent_);
    if (restored_) {
        saveSoon_.start();
    }
}

void WindowSettings::lutTaken() {
    if (const auto lut = model_.look().lutURL(); lut && lut->isLocalFile()) {
        setRecent(AppSettings::withRecent(recent_, lut->toLocalFile()));
    }
    // Needed besides setRecent, because a removed LUT skips the list and still has to be written.
    saveSoon_.start();
}
