/*
 * Puts a main window over a test model and checks what its menus, status bar, error alert and trim
 * window show as the model changes. The helpers before the tests turn menus into plain values,
 * such as enabled flags or text-and-shortcut strings, so one comparison covers a whole menu and a
 * failure prints it. The window tests act through the model, a menu action, a mouse click or a
 * key, then read the widgets. Where the player, the window system or an export has to catch up,
 * they poll before they look, and a test that starts a run waits for its end before it returns.
 */
#include "WindowTestSupport.h"

#include "App/PreviewClock.h"
#include "App/PreviewController.h"
#include "App/TrimSession.h"
#include "Export/Translation.h"
#include "Views/ContentView.h"
#include "Views/InspectorCards.h"
#include "Views/InspectorView.h"
#include "Views/LiveSlider.h"
#include "Views/MainWindow.h"
#include "Views/PreviewPane.h"
#include "Views/StatusBarView.h"
#include "Views/TextLabel.h"
#include "Views/TrimEditorView.h"
#include "Views/TrimEditorWindow.h"

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QMap>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTest>

namespace {

// Enabled flags of five commands, held together so that a state of the menus is compared in one
// step. The tests fill it by position, so the order of the fields is part of its use: {true, true,
// true, true, false} means that everything but Stop is offered.
struct MenuState {
    bool setInOut;
    bool playPause;
    bool playAll;
    bool convertAll;
    bool stop;

    // Compares field by field, so a flag added to the struct takes part in the comparison without
    // a change here.
    bool operator==(const MenuState&) const = default;
};

// GoogleTest finds this operator through the argument's namespace and prints both sides of a
// failed EXPECT_EQ with it; without it the report would show raw bytes. The flags come out as 0
// and 1.
std::ostream& operator<<(std::ostream& os, const MenuState& s) {
    return os << "{setInOut " << s.setInOut << ", play " << s.playPause << ", playAll " << s.playAll
              << ", convert " << s.convertAll << ", stop " << s.stop << "}";
}

// Takes a snapshot, so a test calls it again after a change. The values must stand in the order in
// which MenuState declares its fields: they are all bool, and the compiler would accept two that
// were swapped.
MenuState menuState(const MainWindow& window) {
    return {window.setInOutAction()->isEnabled(), window.playPauseAction()->isEnabled(),
            window.playAllAction()->isEnabled(), window.convertAllAction()->isEnabled(),
            window.stopAction()->isEnabled()};
}

// Reads the titles from left to right with their "&" markers still in place, so the expected lists
// check the mnemonics along with the words.
QStringList menuTitles(const MainWindow& window) {
    QStringList titles;
    for (QAction* menu : window.menuBar()->actions()) {
        titles << menu->text();
    }
    return titles;
}

// Lists a menu's entries as "text|shortcut", leaving out separators. An entry without a shortcut
// ends in the bar, as in "&Play|". The index counts menus from the left, starting at 0, and has to
// name an existing one. QKeySequence::toString() gives the portable form by default, so "Ctrl+O"
// reads the same under a German locale.
QStringList itemTexts(const MainWindow& window, int menuIndex) {
    QStringList texts;
    for (QAction* item : window.menuBar()->actions().at(menuIndex)->menu()->actions()) {
        if (!item->isSeparator()) {
            texts << item->text() + QLatin1Char('|') + item->shortcut().toString();
        }
    }
    return texts;
}

// The letters that Alt reaches in a row of entries (after a single "&"), with the entries that share one.
QStringList mnemonicClashes(const QList<QAction*>& entries) {
    // A QHash has no fixed order, so several clashes may come out in a different order from run to
    // run. The callers compare the result with an empty list, where that makes no difference.
    QHash<QChar, QStringList> byLetter;
    for (QAction* entry : entries) {
        // A doubled ampersand is a literal one in Qt menu texts and has to go before the search.
        // "Set &In && Out…" keeps the marker before "I" and files the entry under "i".
        const QString text = QString(entry->text()).replace(QStringLiteral("&&"), QString());
        const qsizetype at = text.indexOf(u'&');
        // An entry without a marker, or with the marker as its last character, is passed over
        // here; mnemonicProblems() is the check that reports it.
        if (!entry->isSeparator() && at >= 0 && at + 1 < text.size()) {
            byLetter[text.at(at + 1).toLower()] << entry->text();
        }
    }
    QStringList clashes;
    for (auto it = byLetter.cbegin(); it != byLetter.cend(); ++it) {
        if (it.value().size() > 1) {
            clashes << it.value().join(QStringLiteral(" / "));
        }
    }
    return clashes;
}

} // namespace

TEST_F(WindowTest, MenusOfferTheirCommandsWithShortcutsAndNoSecondWindow) {
    EXPECT_EQ(menuTitles(*window), (QStringList{"&File", "&Clip", "&Preview", "&Export", "&Help"}));
    // The second argument is the position in the title list just checked: 0 is File, 4 is Help.
    EXPECT_EQ(itemTexts(*window, 0),
              (QStringList{"&Add Clips…|Ctrl+O", "Choose &LUT…|Ctrl+L", "&Recent LUTs|",
                           "Choose &Watermark…|Ctrl+Shift+W", "&Quit|Ctrl+Q"}));
    EXPECT_EQ(itemTexts(*window, 1), (QStringList{"Set &In && Out…|Ctrl+T"}));
    EXPECT_EQ(itemTexts(*window, 2),
              (QStringList{"&Play|", "Play &All|Ctrl+Shift+P", "&Split Comparison|S", "Show &Histogram|",
                           "Check &Export|", "Show Export &Colours|"}));
    EXPECT_EQ(itemTexts(*window, 3),
              (QStringList{"&Convert All|Ctrl+R", "Convert &Remaining|", "Re&try Failed Clips|Ctrl+Shift+R",
                           "&Stop|Ctrl+.", "Stop &After Current Clip|Ctrl+Shift+."}));
    EXPECT_EQ(itemTexts(*window, 4), (QStringList{"&Keyboard Shortcuts|F1", "&About Loomcut|"}));
    // At scale 1 on this display the window opens at its preferred size, and the smallest it takes is
    // what its panes need.
    EXPECT_EQ(window->size(), MainWindow::preferredSize);
    // boundedTo() takes the smaller width and the smaller height, so the two sides agree just when
    // the hint fits into 1366 by 768. A hint of 1400 by 700 would become 1366 by 700 and fail.
    EXPECT_EQ(window->minimumSizeHint().boundedTo(QSize(1366, 768)), window->minimumSizeHint());
}

// The program takes its catalogue from the locale; a language without one keeps the English texts.
// Every menu title and every command in a menu has a mnemonic of its own within its menu.
QStringList mnemonicProblems(const MainWindow& window) {
    // Gathers readable sentences instead of failing at the first one, so that comparing the result
    // with an empty list prints the problems together.
    QStringList problems;
    // Checks one row of entries. The letters taken are local to the call, so the same letter may
    // serve in two different menus but not twice in one.
    const auto check = [&](const QString& where, const QList<QAction*>& actions) {
        QMap<QChar, QString> taken;
        for (const QAction* action : actions) {
            if (action->isSeparator()) {
                continue;
            }
            QString text = action->text();
            text.remove(QStringLiteral("&&"));
            const qsizetype at = text.indexOf(u'&');
            // Unlike mnemonicClashes(), a missing letter counts as a problem here.
            if (at < 0 || at + 1 >= text.size()) {
                problems << where + ": " + action->text() + " has none";
                continue;
            }
            const QChar key = text.at(at + 1).toLower();
            if (taken.contains(key)) {
                problems << where + ": " + action->text() + " and " + taken.value(key) + " share " + key;
            }
            // Replaces the earlier holder of the letter. With three entries A, B and C on one
            // letter, the list says that B shares it with A and C with B.
            taken.insert(key, action->text());
        }
    };
    check("menu bar", window.menuBar()->actions());
    // Goes one level down: the entries of each menu are checked, while those inside a submenu are
    // not visited.
    for (const QAction* menu : window.menuBar()->actions()) {
        check(menu->text(), menu->menu()->actions());
    }
    return problems;
}

TEST_F(WindowTest, AGermanLocaleShowsTheMenusInGermanAndNeitherLanguageHasClashingMnemonics) {
    {
        // The block ends this Translation and its window before the German one is made, so the two
        // do not exist side by side. The window is declared after the Translation and is therefore
        // destroyed before it.
        const Translation french{QLocale(QLocale::French, QLocale::France)};
        EXPECT_FALSE(french.hasCatalogue());
        const MainWindow untranslated(*model);
        EXPECT_EQ(menuTitles(untranslated), (QStringList{"&File", "&Clip", "&Preview", "&Export", "&Help"}));
        EXPECT_EQ(mnemonicProblems(untranslated), QStringList{});
    }
    const Translation german{QLocale(QLocale::German, QLocale::Germany)};
    // Without the catalogue the comparisons below would all fail for this one reason, so the test
    // stops here.
    ASSERT_TRUE(german.hasCatalogue());
    const MainWindow translated(*model);
    EXPECT_EQ(menuTitles(translated),
              (QStringList{"&Datei", "&Clip", "&Vorschau", "&Exportieren", "&Hilfe"}));
    EXPECT_EQ(itemTexts(translated, 0),
              (QStringList{"Clips &hinzufügen…|Ctrl+O", "&LUT wählen…|Ctrl+L", "&Zuletzt verwendete LUTs|",
                           "&Wasserzeichen wählen…|Ctrl+Shift+W", "&Beenden|Ctrl+Q"}));
    EXPECT_EQ(itemTexts(translated, 1), (QStringList{"&In- und Out-Punkt setzen…|Ctrl+T"}));
    EXPECT_EQ(itemTexts(translated, 2),
              (QStringList{"Ab&spielen|", "&Alle abspielen|Ctrl+Shift+P", "&Geteilte Ansicht|S",
                           "&Histogramm zeigen|", "&Export prüfen|", "Export&farben zeigen|"}));
    // A mnemonic need not be the first letter: "&Stopp" takes "s", so the last entry marks the "o"
    // in "st&oppen". The shortcut halves are the same as in the English list.
    EXPECT_EQ(itemTexts(translated, 3),
              (QStringList{"Alle &konvertieren|Ctrl+R", "&Restliche konvertieren|",
                           "Fehlgeschlagene Clips &wiederholen|Ctrl+Shift+R", "&Stopp|Ctrl+.",
                           "Nach dem aktuellen Clip st&oppen|Ctrl+Shift+."}));
    EXPECT_EQ(itemTexts(translated, 4), (QStringList{"&Tastenkürzel|F1", "Ü&ber Loomcut|"}));
    EXPECT_EQ(mnemonicProblems(translated), QStringList{});
    // Alt and a letter reach one menu, and in an open menu one entry, in German as in English.
    for (const MainWindow* shown : {static_cast<const MainWindow*>(window.get()), &translated}) {
        EXPECT_EQ(mnemonicClashes(shown->menuBar()->actions()), QStringList());
        for (QAction* menu : shown->menuBar()->actions()) {
            EXPECT_EQ(mnemonicClashes(menu->menu()->actions()), QStringList()) << menu->text().toStdString();
        }
    }
}

TEST_F(WindowTest, MenuStatesFollowTheModelBeforeDuringAndAfterARun) {
    // With no clips in the model there is nothing to trim, play, convert or stop, so the five
    // flags start out false.
    EXPECT_EQ(menuState(*window), (MenuState{false, false, false, false, false}));
    addAndProbe({clip("a.mp4"), clip("b.mp4")});
    ASSERT_TRUE(model->selectedClip());
    // The picture is playable once the player has the clip.
    ASSERT_TRUE(testsupport::waitUntil([&] { return model->preview().clock().isPlayable(); }));
    EXPECT_EQ(menuState(*window), (MenuState{true, true, true, true, false}));
    EXPECT_TRUE(window->chooseLUTAction()->isEnabled());

    model->exporter().start();
    ASSERT_TRUE(model->exporter().isConverting());
    // No events are processed between start() and this line, so the menus have to change within
    // the call itself. Stop is now the one flag set, the reverse of the state before the run.
    EXPECT_EQ(menuState(*window), (MenuState{false, false, false, false, true}));
    // Clips may still come; the look the run exports with stays as it is.
    EXPECT_TRUE(window->addClipsAction()->isEnabled());
    EXPECT_FALSE(window->chooseLUTAction()->isEnabled());
    EXPECT_FALSE(window->chooseWatermarkAction()->isEnabled());
    ASSERT_TRUE(waitForRunEnd());
    // The preview loads the clip the run ended on.
    ASSERT_TRUE(testsupport::waitUntil([&] { return model->preview().clock().isPlayable(); }));
    EXPECT_EQ(menuState(*window), (MenuState{true, true, true, true, false}));
    EXPECT_TRUE(window->chooseLUTAction()->isEnabled());
    EXPECT_TRUE(window->chooseWatermarkAction()->isEnabled());
}

// A clip that cannot be read: the picture says why, and nothing that would act on its frames is offered.
TEST_F(WindowTest, AClipThatCannotBeReadShowsWhyAndOffersNothingThatNeedsItsFrames) {
    // The second file has 4096 bytes but no video structure. It still gets a place in the clip
    // list, at index 1, and carries an error message instead of playable content.
    addAndProbe({clip("a.mp4"), file("broken.mp4", QByteArray(4096, 'x'))});
    ASSERT_TRUE(testsupport::waitUntil([&] { return model->preview().clock().isPlayable(); }));
    const PreviewPane* pane = window->findChild<PreviewPane*>();
    ASSERT_NE(pane, nullptr);
    const AdjustmentsSection* adjustments = window->content()->inspector()->adjustments();
    // Reads six controls afresh at each call, from the menu, the pane and the inspector. Comparing
    // the list as a whole shows that they switch together, and not just some of them.
    const auto offered = [&] {
        return QList<bool>{window->setInOutAction()->isEnabled(),
                           pane->trimButton()->isEnabled(),
                           pane->scrubber()->isEnabled(),
                           pane->checkExportButton()->isEnabled(),
                           adjustments->exposure()->slider()->isEnabled(),
                           adjustments->resetButton()->isEnabled()};
    };
    // The parentheses matter: they build a list of six equal values, one for each control in
    // offered().
    EXPECT_EQ(offered(), QList<bool>(6, true));

    // The In & Out window, already open, says the same.
    window->setInOutAction()->trigger();
    ASSERT_TRUE(testsupport::waitUntil([&] { return window->trimWindow()->isVisible(); }));
    // qobject_cast gives null if the window holds some other widget, which the next line turns
    // into a clear failure.
    const auto* editor = qobject_cast<TrimEditorView*>(window->trimWindow()->content());
    ASSERT_NE(editor, nullptr);

    model->selectClip(model->clips().at(1).id);
    const QString reason = model->clips().at(1).errorMessage.value_or(QString());
    // An empty reason would make the text comparisons below prove nothing, so the test does not go
    // on with one.
    ASSERT_FALSE(reason.isEmpty());
    EXPECT_EQ(pane->placeholderText(), reason);
    // The pane is read straight after the selection, whereas the editor in the other window is
    // polled for below.
    EXPECT_EQ(offered(), QList<bool>(6, false));
    ASSERT_TRUE(testsupport::waitUntil([&] { return editor->placeholderText()->isVisible(); }));
    EXPECT_EQ(editor->placeholderText()->text(), reason);
    EXPECT_FALSE(editor->pointsRow()->isEnabled());
    window->trimWindow()->close();
    screenshotsInBothPalettes(window.get(), QStringLiteral("main-window-unreadable-clip"));

    // Going back to the readable clip shows that the disabled state does not stick. The controls
    // are read after the player has the clip again, since being playable is part of what enables
    // them.
    model->selectClip(model->clips().at(0).id);
    ASSERT_TRUE(testsupport::waitUntil([&] { return model->preview().clock().isPlayable(); }));
    EXPECT_EQ(offered(), QList<bool>(6, true));
}

TEST_F(WindowTest, PlayItemsReadPauseAndStopPlayAllWhileRunningAndStopThem) {
    addAndProbe({clip("a.mp4"), clip("b.mp4")});
    ASSERT_TRUE(testsupport::waitUntil([&] { return model->preview().clock().isPlayable(); }));
    window->playAllAction()->trigger();
    ASSERT_TRUE(model->preview().isPlayingAll());
    EXPECT_EQ(window->playAllAction()->text(), QStringLiteral("Stop Play &All"));
    // Play All counts as running as soon as it is triggered, but the clock starts later. The Pause
    // text depends on the clock, hence the wait between the two title checks.
    ASSERT_TRUE(testsupport::waitUntil([&] { return model->preview().clock().isPlaying(); }));
    EXPECT_EQ(window->playPauseAction()->text(), QStringLiteral("&Pause"));

    // The same action now stops. Both the list playback and the clock end within the call, so the
    // titles can be read without waiting.
    window->playAllAction()->trigger();
    EXPECT_FALSE(model->preview().isPlayingAll());
    EXPECT_FALSE(model->preview().clock().isPlaying());
    EXPECT_EQ(window->playAllAction()->text(), QStringLiteral("Play &All"));
    EXPECT_EQ(window->playPauseAction()->text(), QStringLiteral("&Play"));
}

TEST_F(WindowTest, SetInAndOutTwiceShowsTheOneTrimWindowInFront) {
    addAndProbe({clip("a.mp4")});
    // Counts visible top-level widgets by object name instead of asking the main window for its
    // pointer, so a second trim window would be noticed even if the main window had lost track of
    // it. Each match adds 1, since a bool converts to 0 or 1.
    const auto trimWindows = [] {
        int count = 0;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            count += top->objectName() == QLatin1String("trim-editor") && top->isVisible();
        }
        return count;
    };
    EXPECT_EQ(trimWindows(), 0);
    window->setInOutAction()->trigger();
    ASSERT_TRUE(testsupport::waitUntil([&] { return window->trimWindow()->isVisible(); }));
    EXPECT_EQ(window->trimWindow()->windowTitle(), QStringLiteral("In & Out"));
    EXPECT_EQ(window->trimWindow()->size(), QSize(920, 620));
    auto* editor = qobject_cast<TrimEditorView*>(window->trimWindow()->content());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->nameLabel()->text(), QStringLiteral("a.mp4"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return model->trim().clock().isPlayable(); }));

    // Back in the main window, a second open brings the same window to the front.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->setInOutAction()->trigger();
    EXPECT_EQ(trimWindows(), 1);
    EXPECT_TRUE(window->trimWindow()->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(window->trimWindow()));
    // The same content pointer as after the first open shows that the editor was kept and not
    // built again.
    EXPECT_EQ(window->trimWindow()->content(), editor);
    EXPECT_TRUE(model->trim().clock().isPlayable()) << "raising it does not reload the clip";
}

// Calls a static function, so it needs neither window nor model. The singular appears for exactly
// 1, and an empty name reads as "no LUT".
TEST(StatusBarSummary, CountsClipsAndNamesTheLUT) {
    EXPECT_EQ(StatusBarView::summary(0, {}), QStringLiteral("0 clips · no LUT"));
    EXPECT_EQ(StatusBarView::summary(1, {}), QStringLiteral("1 clip · no LUT"));
    EXPECT_EQ(StatusBarView::summary(2, QStringLiteral("Warm.cube")), QStringLiteral("2 clips · Warm.cube"));
}

TEST_F(WindowTest, StatusBarShowsProgressAndStopOnlyWhileConvertingAndKeepsTheStatus) {
    StatusBarView* bar = window->content()->statusBar();
    // A .cube file of size 2 needs 2 × 2 × 2 = 8 rows, with red changing fastest. Each row here is
    // the colour of its own corner, so the LUT is valid but leaves colours as they are.
    const QString lut = file(QStringLiteral("Warm.cube"),
                             "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n");
    // The LUT goes in with the clips but is not counted as one: three paths give "2 clips ·
    // Warm.cube".
    addAndProbe({clip("a.mp4"), clip("b.mp4", {.seconds = 4}), lut});
    EXPECT_EQ(bar->summaryLabel()->text(), QStringLiteral("2 clips · Warm.cube"));
    EXPECT_FALSE(bar->progressBar()->isVisible());
    EXPECT_FALSE(bar->stopButton()->isVisible());

    model->exporter().start();
    EXPECT_TRUE(bar->progressBar()->isVisible());
    EXPECT_TRUE(bar->stopButton()->isVisible());
    EXPECT_LT(bar->progressBar()->x(), bar->statusLabel()->x());
    // Uses the status bar's own button and not the menu action, so the click checks the wiring
    // between button and exporter too.
    QTest::mouseClick(bar->stopButton(), Qt::LeftButton);
    EXPECT_FALSE(model->exporter().isConverting());
    EXPECT_FALSE(bar->progressBar()->isVisible());
    EXPECT_FALSE(bar->stopButton()->isVisible());
    EXPECT_TRUE(bar->statusLabel()->isVisible());
    EXPECT_EQ(bar->statusLabel()->text(), QStringLiteral("Conversion stopped."));
    // isConverting() is already false after the click, but that alone does not say that the run
    // has finished winding down, so the test waits before the fixture is taken apart.
    ASSERT_TRUE(waitForRunEnd());
}

TEST_F(WindowTest, TheErrorAlertShowsEachMessageOnceAndClearsIt) {
    model->setErrorMessage(QStringLiteral("The LUT could not be read."));
    // The alert exists as soon as the message is set, though it may become visible later. That is
    // why the pointer is checked at once and the visibility is polled.
    QMessageBox* alert = window->content()->errorAlert();
    ASSERT_NE(alert, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return alert->isVisible(); }));
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("Error"));
    EXPECT_EQ(alert->text(), QStringLiteral("The LUT could not be read."));
    QTest::mouseClick(alert->button(QMessageBox::Ok), Qt::LeftButton);
    EXPECT_FALSE(model->errorMessage());
    // Pressing OK clears the message at once, while the window lets go of the alert a little
    // later. The old pointer must not be used after this wait; the next message fetches a new one.
    ASSERT_TRUE(testsupport::waitUntil([&] { return window->content()->errorAlert() == nullptr; }));

    model->setErrorMessage(QStringLiteral("Second"));
    alert = window->content()->errorAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), QStringLiteral("Second"));
    // Escape is another way to dismiss it; the message goes all the same.
    ASSERT_TRUE(testsupport::waitUntil([&] { return alert->isVisible(); }));
    QTest::keyClick(alert, Qt::Key_Escape);
    EXPECT_FALSE(model->errorMessage());
    ASSERT_TRUE(testsupport::waitUntil([&] { return window->content()->errorAlert() == nullptr; }));

    // A message that changes while the alert is up shows in that alert; one taken away leaves it empty.
    model->setErrorMessage(QStringLiteral("Third"));
    alert = window->content()->errorAlert();
    ASSERT_NE(alert, nullptr);
    model->setErrorMessage(QStringLiteral("Fourth"));
    // The same pointer means that the text was replaced in place and no second box was stacked on
    // the first.
    EXPECT_EQ(window->content()->errorAlert(), alert);
    EXPECT_EQ(alert->text(), QStringLiteral("Fourth"));
    model->setErrorMessage(std::nullopt);
    // Taking the message away does not close the box; it stays up without text until the user
    // dismisses it.
    EXPECT_EQ(alert->text(), QString());
    ASSERT_TRUE(testsupport::waitUntil([&] { return alert->isVisible(); }));
    QTest::mouseClick(alert->button(QMessageBox::Ok), Qt::LeftButton);
    EXPECT_FALSE(model->errorMessage());
    ASSERT_TRUE(testsupport::waitUntil([&] { return window->content()->errorAlert() == nullptr; }));
}

TEST_F(WindowTest, ShortcutsReachTheirCommands) {
    addAndProbe({clip("a.mp4"), clip("b.mp4", {.seconds = 4})});
    // Keys go to the active window; without a window manager on the display the window may never be made
    // active, so the test makes it Qt's active window itself.
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    ASSERT_EQ(QApplication::activeWindow(), window.get());
    QTest::keyClick(window.get(), Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(model->exporter().isConverting()) << "Ctrl+R converts";
    // Key_Period with Ctrl is the "Ctrl+." of the Stop entry. That entry is enabled during a run,
    // so this key has to follow Ctrl+R.
    QTest::keyClick(window.get(), Qt::Key_Period, Qt::ControlModifier);
    EXPECT_FALSE(model->exporter().isConverting()) << "Ctrl+. stops";
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(model->statusMessage().value_or(QString()), QStringLiteral("Conversion stopped."));

    // Sent after the run has ended, because Set In & Out is disabled while converting and its
    // shortcut would do nothing.
    QTest::keyClick(window.get(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_TRUE(testsupport::waitUntil([&] { return window->trimWindow()->isVisible(); })) << "Ctrl+T";
}

TEST_F(WindowTest, PanesKeepTheirWidthsAtTheSmallestWindow) {
    const QSize smallest = window->minimumSizeHint();
    window->resize(smallest);
    ASSERT_TRUE(testsupport::waitUntil([&] { return window->size() == smallest; }));
    // Lets pending layout work finish, so that the splitter sizes read next belong to the new
    // window size.
    QApplication::processEvents();
    const QList<int> sizes = window->content()->splitter()->sizes();
    ASSERT_EQ(sizes.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // A window that is wide enough in total could still squeeze one pane in favour of another,
        // so each width is held against that pane's own minimum. The index in the message names
        // the pane that failed.
        EXPECT_GE(sizes.at(i), window->content()->splitter()->widget(i)->minimumSizeHint().width()) << i;
    }
    window->resize(MainWindow::preferredSize);
}

// Produces a picture of the window with three clips in its list and makes no comparison of its
// own.
TEST_F(WindowTest, Screenshots) {
    addAndProbe({clip("Beach walk.mp4"), clip("City lights.mp4"), clip("Forest path.mp4")});
    screenshot(window.get(), QStringLiteral("main-window-light"));
}
