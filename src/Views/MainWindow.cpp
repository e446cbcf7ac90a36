/*
 * Assembles the main window around one model: the content with its preview pane, the separate trim
 * window, the menus and the quit guard. Menu commands go out to the model and its exporter,
 * preview and trim session; what comes of them returns as signals that lead to refreshCommands,
 * which works out the state of the commands afresh from the model. The Help windows are made on
 * first use and then kept. Closing passes through closeEvent, where the quit guard can refuse.
 */
#include "Views/MainWindow.h"

#include "App/AppModel.h"
#include "App/ExportController.h"
#include "App/PreviewClock.h"
#include "App/PreviewController.h"
#include "App/TrimSession.h"
#include "Views/AboutDialog.h"
#include "Views/ContentView.h"
#include "Views/PreviewPane.h"
#include "Views/QuitGuard.h"
#include "Views/RecentLUTsMenu.h"
#include "Views/ScreenFit.h"
#include "Views/ShortcutsWindow.h"
#include "Views/TrimEditorView.h"
#include "Views/TrimEditorWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>

MainWindow::MainWindow(AppModel& model, QWidget* parent)
    : QMainWindow(parent)
    , model_(model) {
    setWindowTitle(tr("Loomcut"));

    // The pane comes first because both the content and, later, the Preview menu take it or its
    // actions.
    pane_ = new PreviewPane(model_);
    content_ = new ContentView(model_, pane_);
    setCentralWidget(content_);

    trimWindow_ = new TrimEditorWindow(this);
    trimWindow_->setContent(new TrimEditorView(model_));
    connect(content_, &ContentView::trimEditorRequested, trimWindow_, &TrimEditorWindow::present);

    // Must run before refreshCommands, which uses the actions without a null check, and before the
    // size is worked out, since the menu bar counts towards the minimum size.
    buildMenus();
    quitGuard_ = new QuitGuard(model_.exporter(), *this);
    // The smallest window is what the panes need (the inspector scrolls); the first one is as large as
    // the screen it opens on allows.
    resize(ScreenFit::firstSize(preferredSize, minimumSizeHint(), screen()->availableGeometry()));
    connect(&model_, &AppModel::selectedClipIDChanged, this, &MainWindow::refreshCommands);
    connect(&model_, &AppModel::clipsChanged, this, &MainWindow::refreshCommands);
    // The list works because these signals share one signature.
    for (auto signal : {&ExportController::isConvertingChanged, &ExportController::outputFolderChanged,
                        &ExportController::runCommandsChanged, &ExportController::settingsChanged}) {
        connect(&model_.exporter(), signal, this, &MainWindow::refreshCommands);
    }
    // Playback state is spread over two objects, the controller and its clock, and the Preview
    // menu's texts and enabled states depend on both.
    PreviewController& preview = model_.preview();
    connect(&preview, &PreviewController::isPlayingAllChanged, this, &MainWindow::refreshCommands);
    connect(&preview, &PreviewController::problemChanged, this, &MainWindow::refreshCommands);
    connect(&preview.clock(), &PreviewClock::isPlayingChanged, this, &MainWindow::refreshCommands);
    connect(&preview.clock(), &PreviewClock::isPlayableChanged, this, &MainWindow::refreshCommands);
    // The signals report later changes only; this call sets the state that the menus open with.
    refreshCommands();
}

void MainWindow::buildMenus() {
    // The File menu has no command that makes a second main window: there is one model and one window.
    QMenu* file = menuBar()->addMenu(tr("&File"));
    // The key sequences pass through tr() like the texts, so a translation can change a shortcut
    // as well.
    addClips_ = file->addAction(tr("&Add Clips…"), QKeySequence(tr("Ctrl+O")), this,
                                [this] { model_.chooseVideos(); });
    chooseLUT_ =
        file->addAction(tr("Choose &LUT…"), QKeySequence(tr("Ctrl+L")), this, [this] { model_.chooseLUT(); });
    recentLUTs_ = new RecentLUTsMenu(file);
    file->addMenu(recentLUTs_);
    chooseWatermark_ = file->addAction(tr("Choose &Watermark…"), QKeySequence(tr("Ctrl+Shift+W")), this,
                                       [this] { model_.chooseWatermark(); });
    file->addSeparator();
    // Quitting goes through close(), so that closeEvent and its guard decide here just as they do
    // for the window's own close button.
    quit_ = file->addAction(tr("&Quit"), QKeySequence(tr("Ctrl+Q")), this, [this] { close(); });

    QMenu* clip = menuBar()->addMenu(tr("&Clip"));
    // This only asks the model. What brings up the window is the trimEditorRequested connection
    // made in the constructor.
    setInOut_ = clip->addAction(tr("Set &In && Out…"), QKeySequence(tr("Ctrl+T")), this,
                                [this] { model_.trim().requestWindow(); });

    QMenu* preview = menuBar()->addMenu(tr("&Preview"));
    PreviewController& controller = model_.preview();
    playPause_ = preview->addAction(tr("&Play"), &controller, &PreviewController::togglePlayback);
    // One action both starts and stops; it asks the controller at the moment of the click instead
    // of trusting its own label. The lambda outlives this function, which works because the
    // captured reference is to the model's controller and not to a local object.
    playAll_ = preview->addAction(tr("Play &All"), QKeySequence(tr("Ctrl+Shift+P")), this, [&controller] {
        if (controller.isPlayingAll()) {
            controller.pausePlayback(true);
        } else {
            controller.startPlayAll();
        }
    });
    preview->addSeparator();
    // These actions belong to the pane and are shared with it, so refreshCommands leaves their
    // state alone.
    preview->addAction(pane_->splitAction());
    preview->addAction(pane_->histogramAction());
    preview->addAction(pane_->checkExportAction());
    preview->addAction(pane_->exportColoursAction());

    QMenu* exportMenu = menuBar()->addMenu(tr("&Export"));
    ExportController* exporter = &model_.exporter();
    // The window is given as context, so the connection ends with it; the exporter pointer must
    // stay valid until then.
    convertAll_ = exportMenu->addAction(tr("&Convert All"), QKeySequence(tr("Ctrl+R")), this,
                                        [exporter] { exporter->start(); });
    convertRemaining_ =
        exportMenu->addAction(tr("Convert &Remaining"), this, [exporter] { exporter->convertRemaining(); });
    retry_ = exportMenu->addAction(tr("Re&try Failed Clips"), QKeySequence(tr("Ctrl+Shift+R")), this,
                                   [exporter] { exporter->retryFailedClips(); });
    exportMenu->addSeparator();
    stop_ = exportMenu->addAction(tr("&Stop"), QKeySequence(tr("Ctrl+.")), this,
                                  [exporter] { exporter->cancel(); });
    stopAfterCurrent_ =
        exportMenu->addAction(tr("Stop &After Current Clip"), QKeySequence(tr("Ctrl+Shift+.")), this,
                              [exporter] { exporter->stopAfterCurrentClip(); });

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    shortcuts_ = help->addAction(tr("&Keyboard Shortcuts"), QKeySequence(tr("F1")), this, [this] {
        // Made on the first request and reused after that. Showing alone would not bring forward a
        // window that is already open behind others, hence the raise and the activation.
        if (shortcutsWindow_ == nullptr) {
            shortcutsWindow_ = new ShortcutsWindow(*this, this);
        }
        shortcutsWindow_->show();
        shortcutsWindow_->raise();
        shortcutsWindow_->activateWindow();
    });
    about_ = help->addAction(tr("&About Loomcut"), this, [this] {
        // The dialog receives model_.ffmpeg() when it is first opened; later openings show that
        // same dialog.
        if (aboutDialog_ == nullptr) {
            aboutDialog_ = new AboutDialog(model_.ffmpeg(), this);
        }
        aboutDialog_->show();
        aboutDialog_->raise();
        aboutDialog_->activateWindow();
    });
}

// Sets everything from the current state, so it does not matter which signal called it or in what
// order signals arrive. A disabled action ignores its shortcut too, so these lines also decide
// which keys work. Adding clips, quitting and Help are not touched here and stay available during
// a run.
void MainWindow::refreshCommands() {
    const ExportController& exporter = model_.exporter();
    const bool converting = exporter.isConverting();
    // A run exports the look it started with: the look stays as it is until the run ends.
    chooseLUT_->setEnabled(!converting);
    chooseWatermark_->setEnabled(!converting);
    recentLUTs_->setEnabled(!converting);
    const PreviewController& preview = model_.preview();
    // Needs a selected clip, a preview without a problem and no run in progress.
    setInOut_->setEnabled(model_.selectedClip().has_value() && !preview.problem() && !converting);
    playPause_->setText(preview.clock().isPlaying() ? tr("&Pause") : tr("&Play"));
    playPause_->setEnabled(preview.clock().isPlayable() && !converting);
    // The label follows isPlayingAll(), the same test the action makes when it is clicked, so the
    // two agree.
    playAll_->setText(preview.isPlayingAll() ? tr("Stop Play &All") : tr("Play &All"));
    playAll_->setEnabled(!model_.clips().isEmpty() && !converting);
    // The exporter holds the rules for converting and retrying. The inspector's button asks the
    // same canConvertRemaining(), but hides where this command is greyed.
    convertAll_->setEnabled(exporter.canConvert());
    convertRemaining_->setEnabled(exporter.canConvertRemaining());
    stop_->setEnabled(converting);
    stopAfterCurrent_->setEnabled(exporter.canStopAfterCurrentClip());
    retry_->setEnabled(exporter.canRetryFailedClips());
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Asked before any window is closed, so that a refusal leaves the other windows as they were.
    // Ignoring the event keeps this window open.
    if (!quitGuard_->allowClose()) {
        event->ignore();
        return;
    }
    // The "In & Out" and Help windows belong to this one: they close with it, and the program ends.
    trimWindow_->close();
    // Null until the window has been opened for the first time; the same holds for the dialog
    // below.
    if (shortcutsWindow_ != nullptr) {
        shortcutsWindow_->close();
    }
    if (aboutDialog_ != nullptr) {
        aboutDialog_->close();
    }
    QMainWindow::closeEvent(event);
}
