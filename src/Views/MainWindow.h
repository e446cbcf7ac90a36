#pragma once

#include <QMainWindow>
#include <QSize>

class AppModel;
class ContentView;
class QAction;
class PreviewPane;
class AboutDialog;
class QMenu;
class QuitGuard;
class RecentLUTsMenu;
class ShortcutsWindow;
class TrimEditorWindow;

// The main window with the application's menus, and the "In & Out" window it opens when the model asks.
// Every command calls one model operation; every enabled state and changing text follows the model.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(AppModel& model, QWidget* parent = nullptr);

    // The size the window first opens at where the screen has room for it.
    static constexpr QSize preferredSize{1280, 820};

    ContentView* content() const { return content_; }
    TrimEditorWindow* trimWindow() const { return trimWindow_; }

    // The commands, for the tests and for other windows' shortcuts.
    QAction* addClipsAction() const { return addClips_; }
    QAction* chooseLUTAction() const { return chooseLUT_; }
    QAction* chooseWatermarkAction() const { return chooseWatermark_; }
    QAction* quitAction() const { return quit_; }
    QAction* setInOutAction() const { return setInOut_; }
    QAction* playPauseAction() const { return playPause_; }
    QAction* playAllAction() const { return playAll_; }
    QAction* convertAllAction() const { return convertAll_; }
    QAction* convertRemainingAction() const { return convertRemaining_; }
    QAction* stopAction() const { return stop_; }
    QAction* stopAfterCurrentAction() const { return stopAfterCurrent_; }
    QAction* retryAction() const { return retry_; }
    QAction* shortcutsAction() const { return shortcuts_; }
    QAction* aboutAction() const { return about_; }
    RecentLUTsMenu* recentLUTsMenu() const { return recentLUTs_; }
    QuitGuard* quitGuard() const { return quitGuard_; }
    ShortcutsWindow* shortcutsWindow() const { return shortcutsWindow_; }
    AboutDialog* aboutDialog() const { return aboutDialog_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void refreshCommands();

    AppModel& model_;
    ContentView* content_ = nullptr;
    PreviewPane* pane_ = nullptr;
    TrimEditorWindow* trimWindow_ = nullptr;
    QAction* addClips_ = nullptr;
    QAction* chooseLUT_ = nullptr;
    QAction* chooseWatermark_ = nullptr;
    QAction* quit_ = nullptr;
    QAction* setInOut_ = nullptr;
    QAction* playPause_ = nullptr;
    QAction* playAll_ = nullptr;
    QAction* convertAll_ = nullptr;
    QAction* convertRemaining_ = nullptr;
    QAction* stop_ = nullptr;
    QAction* stopAfterCurrent_ = nullptr;
    QAction* retry_ = nullptr;
    QAction* shortcuts_ = nullptr;
    QAction* about_ = nullptr;
    RecentLUTsMenu* recentLUTs_ = nullptr;
    QuitGuard* quitGuard_ = nullptr;
    ShortcutsWindow* shortcutsWindow_ = nullptr;
    AboutDialog* aboutDialog_ = nullptr;
};
