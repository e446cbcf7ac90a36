/*
 * Drives the clip list the way a user would and checks what reaches the model, and also tests the
 * text that its rows draw. The `WindowTest` cases send drops, clicks, keys and signals to a real
 * window and compare the model's clips, selection and look with what the widgets show. Probing,
 * conversion, LUT loading and thumbnails finish later, so those cases wait for a condition before
 * they check it. The `ClipRowText` cases need no window: they fill a `ClipItem` by hand and call
 * the static functions of `ClipRowDelegate`.
 */
#include "App/LookController.h"
#include "WindowTestSupport.h"

#include "App/ClipThumbnails.h"
#include "App/LiveGrade.h"
#include "App/PreviewClock.h"

#include "App/ClipList.h"
#include "App/PreviewController.h"
#include "Views/ClipListView.h"
#include "Views/ClipRowDelegate.h"
#include "Views/ContentView.h"
#include "Views/FileDrop.h"
#include "Views/GradedPreviewView.h"
#include "Views/InspectorView.h"
#include "Views/MainWindow.h"
#include "Views/PreviewPane.h"
#include "Views/TextLabel.h"
#include "Views/TrimEditorWindow.h"

#include <QAction>
#include <QMenu>
#include <QMimeData>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

namespace {

// The data comes back on the heap without a parent. Callers pass it straight to `drop` and keep no
// pointer to it.
QMimeData* filesData(const QStringList& paths) {
    auto* data = new QMimeData;
    data->setUrls(urlsOf(paths));
    return data;
}

// Names in the model's own order, so one comparison checks both which clips are there and how they
// are sorted.
QStringList clipNames(const AppModel& model) {
    QStringList names;
    for (const ClipItem& clip : model.clips()) {
        names << clip.name;
    }
    return names;
}

// Takes ownership: the menu is deleted once its texts are copied, so a caller passes a fresh menu
// and must not touch it afterwards.
QStringList menuTexts(QMenu* menu) {
    QStringList texts;
    for (QAction* action : menu->actions()) {
        texts << action->text();
    }
    delete menu;
    return texts;
}

} // namespace

TEST(FileDropOrder, NamesSortByTheirNumbersAndKeepTheOrderOfEqualNames) {
    // Clip1 and clip1 count as equal because case is ignored, so /b stays ahead of /a as in the
    // input; sorting by whole path would swap them. By number 2 comes before 10, while plain text
    // order would put clip10 first.
    QList<QUrl> urls = urlsOf({"/a/clip10.mov", "/a/clip2.mov", "/b/Clip1.mov", "/a/clip1.mov"});
    FileDrop::sortByFileName(urls);
    EXPECT_EQ(urls, urlsOf({"/b/Clip1.mov", "/a/clip1.mov", "/a/clip2.mov", "/a/clip10.mov"}));
}

TEST_F(WindowTest, DroppedFilesAreAddedInNameOrderAndAFolderBringsItsVideos) {
    ClipListView* list = window->content()->clipList();
    EXPECT_TRUE(list->showsPlaceholder());
    ASSERT_TRUE(drop(list, filesData({clip("clip10.mov"), clip("clip2.mov"), clip("clip1.mov")})));
    EXPECT_EQ(clipNames(*model), (QStringList{"clip1.mov", "clip2.mov", "clip10.mov"}));
    EXPECT_FALSE(list->showsPlaceholder());

    // What a file manager sends for a folder: the folder itself. Its videos come in name order, other
    // files stay out, and so does what sits in its subfolders.
    clip("shoot/take10.mp4");
    // Created after take10 and expected before it: 9 is less than 10, though as text "take10"
    // sorts first.
    clip("shoot/take9.mp4");
    // If subfolders were read, this one would show up in the name list below.
    clip("shoot/extra/take1.mp4");
    file("shoot/notes.txt", "notes");
    file("shoot/look.cube", "LUT_3D_SIZE 2\n");
    ASSERT_TRUE(drop(list, filesData({sourcePath("shoot")})));
    EXPECT_EQ(clipNames(*model),
              (QStringList{"clip1.mov", "clip2.mov", "clip10.mov", "take9.mp4", "take10.mp4"}));
    // The .cube inside the folder leaves the look alone, whereas one dropped by itself is loaded
    // in the next test.
    EXPECT_FALSE(model->look().lutURL());
}

TEST_F(WindowTest, TheWholeWindowTakesFileDropsButNothingElse) {
    auto* text = new QMimeData;
    text->setText(QStringLiteral("just words"));
    EXPECT_FALSE(drop(window->content()->inspector(), text));
    auto* remote = new QMimeData;
    // This data does carry a URL, so it is refused for not being a local file, unlike the text
    // above, which has no URL at all.
    remote->setUrls({QUrl(QStringLiteral("https://example.com/clip.mp4"))});
    EXPECT_FALSE(drop(window->content(), remote));

    // Size 2 needs 2 × 2 × 2 = 8 rows, with red changing fastest. Each row maps a corner of the
    // cube to itself, so the LUT is valid and changes no colour. The capital extension checks that
    // files are told apart without regard to case.
    const QString lut =
        file("Warm.CUBE", "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n");
    // A drop on the preview or the inspector lands on the content view: they take no drops themselves.
    ASSERT_TRUE(drop(window->content(), filesData({clip("b.mp4"), lut, clip("a.mp4")})));
    EXPECT_EQ(clipNames(*model), (QStringList{"a.mp4", "b.mp4"}));
    // The clips are in the list as soon as the drop returns, but the LUT arrives later and has to
    // be waited for.
    ASSERT_TRUE(testsupport::waitUntil([&] { return model->look().lutURL().has_value(); }));
    EXPECT_EQ(model->look().lutURL()->fileName(), QStringLiteral("Warm.CUBE"));
}

TEST_F(WindowTest, TheListHighlightsWhileFilesHoverOverIt) {
    ClipListView* list = window->content()->clipList();
    // Lives on the stack because a drag event only points to its data; it has to outlive the
    // `enter` event below.
    QMimeData data;
    data.setUrls(urlsOf({clip("a.mp4")}));
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // `sendEvent` delivers before it returns, so the highlight can be checked on the next lines
    // without waiting.
    QApplication::sendEvent(list, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(list->isTargeted());
    screenshot(window.get(), QStringLiteral("drop-target"));
    QDragLeaveEvent leave;
    QApplication::sendEvent(list, &leave);
    EXPECT_FALSE(list->isTargeted());
}

TEST_F(WindowTest, HeaderShowsReorderHintForTwoClipsAndRemoveNeedsASelection) {
    ClipListView* list = window->content()->clipList();
    EXPECT_FALSE(list->removeButton()->isEnabled());
    EXPECT_EQ(list->addButton()->toolTip(), QStringLiteral("Add clips"));
    EXPECT_EQ(list->removeButton()->toolTip(), QStringLiteral("Remove selected clip"));
    addAndProbe({clip("a.mp4")});
    EXPECT_FALSE(list->reorderHint()->isVisible());
    // Nothing was clicked yet, so adding the first clip must have selected it.
    EXPECT_TRUE(list->removeButton()->isEnabled());
    addAndProbe({clip("b.mp4")});
    EXPECT_TRUE(list->reorderHint()->isVisible());

    // Clicking a row selects its clip; Delete removes it.
    const QRect second = list->rows()->visualRect(list->listModel()->index(1));
    // `visualRect` is in viewport coordinates and the viewport receives the mouse events of an
    // item view, so the click goes there. The key press below goes to the view itself.
    QTest::mouseClick(list->rows()->viewport(), Qt::LeftButton, {}, second.center());
    ASSERT_TRUE(model->selectedClip());
    EXPECT_EQ(model->selectedClip()->name, QStringLiteral("b.mp4"));
    QTest::keyClick(list->rows(), Qt::Key_Delete);
    EXPECT_EQ(clipNames(*model), (QStringList{"a.mp4"}));
    // Works without another click: after b.mp4 was removed, the selection has passed to a.mp4.
    QTest::mouseClick(list->removeButton(), Qt::LeftButton);
    EXPECT_TRUE(model->clips().isEmpty());
    EXPECT_FALSE(list->removeButton()->isEnabled());
    EXPECT_TRUE(list->showsPlaceholder());
}

TEST_F(WindowTest, RowsMoveWhenDraggedExceptWhileConverting) {
    ClipListView* list = window->content()->clipList();
    addAndProbe({clip("a.mp4"), clip("b.mp4"), clip("c.mp4")});
    // The first row dropped below the last; then the last dropped on top.
    emit list->rows()->moveRequested(0, 3);
    // The target is a gap counted before the clip is taken out: of three rows, gap 3 lies below
    // the last, so a.mp4 ends at index 2. Moving 2 to gap 0 then restores the order.
    EXPECT_EQ(clipNames(*model), (QStringList{"b.mp4", "c.mp4", "a.mp4"}));
    emit list->rows()->moveRequested(2, 0);
    EXPECT_EQ(clipNames(*model), (QStringList{"a.mp4", "b.mp4", "c.mp4"}));

    model->exporter().start();
    // An assertion, because the checks below mean something only while the run is still going.
    ASSERT_TRUE(model->exporter().isConverting());
    EXPECT_FALSE(list->rows()->dragEnabled());
    // Emitting the signal directly bypasses the disabled dragging, so this checks that the move
    // itself is refused during a run.
    emit list->rows()->moveRequested(0, 3);
    EXPECT_EQ(clipNames(*model), (QStringList{"a.mp4", "b.mp4", "c.mp4"}));
    screenshot(window.get(), QStringLiteral("main-window-converting"));
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_TRUE(list->rows()->dragEnabled());
}

TEST_F(WindowTest, ShowInFolderIsOfferedForConvertedClipsOnly) {
    ClipListView* list = window->content()->clipList();
    addAndProbe({clip("a.mp4"), file("broken.mp4", "not a video")});
    EXPECT_EQ(menuTexts(list->contextMenuFor(0)), (QStringList{"Set In & Out…", "Remove"}));
    ASSERT_TRUE(convert());
    // The run completes although one clip fails; the two statuses set up the menu comparison that
    // follows.
    ASSERT_EQ(statuses(), (QList<ClipStatus>{ClipStatus::done, ClipStatus::failed}));
    EXPECT_EQ(menuTexts(list->contextMenuFor(0)), (QStringList{"Set In & Out…", "Remove", "Show in Folder"}));
    EXPECT_EQ(menuTexts(list->contextMenuFor(1)), (QStringList{"Set In & Out…", "Remove"}));
    screenshot(window.get(), QStringLiteral("main-window-after-run"));

    // "Set In & Out…" on a row selects that clip and opens the trim window; a clip that cannot be read has
    // no frames to set them on.
    QMenu* menu = list->contextMenuFor(1);
    EXPECT_FALSE(menu->actions().at(0)->isEnabled());
    delete menu;
    // Selects the unreadable clip first, so that finding a.mp4 selected afterwards proves the menu
    // action changed the selection.
    model->selectClip(model->clips().at(1).id);
    menu = list->contextMenuFor(0);
    menu->actions().at(0)->trigger();
    delete menu;
    EXPECT_EQ(model->selectedClip()->name, QStringLiteral("a.mp4"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return window->trimWindow()->isVisible(); }));
}

TEST(ClipRowText, AdjustmentLabelListsWhatDiffersNoticeably) {
    struct Case {
        double exposure, contrast, saturation, temperature;
        bool neutral;
        QString label;
    };
    // A neutral grade is exposure 0, contrast 1, saturation 1, temperature 0. `isNeutral` is
    // exact, while the label leaves out what would round away: temperature 0.4 is dropped, but 0.6
    // shows as +1. So an empty label does not imply a neutral clip.
    const Case cases[] = {
        {0, 1, 1, 0, true, ""},
        {0.004, 1, 1, 0, false, ""}, // not neutral, but nothing worth a text
        {1.5, 1.2, 1, -30, false, "+1.5 EV · 1.20× · WB -30"},
        {-0.5, 1, 0.5, 0.4, false, "-0.5 EV · Sat 0.50×"},
        {0, 1, 1, 0.6, false, "WB +1"},
    };
    for (const Case& c : cases) {
        ClipItem clip;
        clip.grade.exposure = c.exposure;
        clip.grade.contrast = c.contrast;
        clip.grade.saturation = c.saturation;
        clip.grade.temperature = c.temperature;
        EXPECT_EQ(ClipRowDelegate::isNeutral(clip), c.neutral) << c.exposure;
        EXPECT_EQ(ClipRowDelegate::adjustmentLabel(clip), c.label) << c.exposure;
    }
}

TEST(ClipRowText, SecondLineHasDurationSizeAndTheGradeWhenNotNeutral) {
    ClipItem clip;
    clip.duration = 61;
    // Width and height are not set yet and the grade is neutral, so both parts are left out
    // instead of being shown empty. 61 seconds read as 1:01.
    EXPECT_EQ(ClipRowDelegate::detailTexts(clip), (QStringList{"1:01"}));
    clip.width = 320;
    clip.height = 180;
    clip.grade.exposure = 1;
    EXPECT_EQ(ClipRowDelegate::detailTexts(clip), (QStringList{"1:01", "320×180", "+1.0 EV"}));
}

// Narrowed, the grade keeps whole values and says that more follows; at no width is a value cut inside.
TEST(ClipRowText, AGradeThatDoesNotFitEndsAfterAWholeValueWithAnEllipsis) {
    ClipItem clip;
    clip.grade.exposure = 3;
    clip.grade.contrast = 1.2;
    clip.grade.saturation = 0.8;
    clip.grade.temperature = -30;
    const QString full = ClipRowDelegate::adjustmentLabel(clip);
    ASSERT_EQ(full, QStringLiteral("+3.0 EV · 1.20× · Sat 0.80× · WB -30"));
    const QFontMetrics metrics(TextLabel::font(TextLabel::Style::caption, QApplication::font()));
    // Widths are measured with the same metrics that the fitting uses, so the cases hold for
    // whichever font is installed. The texts contain ·, × and …, hence `fromUtf8`.
    const auto width = [&](const char* text) { return metrics.horizontalAdvance(QString::fromUtf8(text)); };
    // Most cases come as an exact fit and the same width less one pixel, which must fall back to
    // the next shorter text. A cut may fall at a space, so "+3.0 EV…" shortens to "+3.0…", and a
    // separator left at the end is dropped. When even the ellipsis does not fit, the text is
    // empty.
    const struct {
        int width;
        QString shown;
    } cases[] = {
        {width("+3.0 EV · 1.20× · Sat 0.80× · WB -30"), full},
        {width("+3.0 EV · 1.20× · Sat 0.80× · WB -30") - 1, QStringLiteral("+3.0 EV · 1.20× · Sat 0.80×…")},
        {width("+3.0 EV · 1.20×…"), QStringLiteral("+3.0 EV · 1.20×…")},
        {width("+3.0 EV · 1.20×…") - 1, QStringLiteral("+3.0 EV…")},
        {width("+3.0 EV…") - 1, QStringLiteral("+3.0…")},
        {width("+3.0…") - 1, QStringLiteral("…")},
        {width("…") - 1, QString()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClipRowDelegate::fittedText(full, metrics, c.width), c.shown) << c.width;
    }
    // Tries each pixel width from nothing to the full text, which also covers widths between the
    // listed cases.
    for (int w = 0; w <= width("+3.0 EV · 1.20× · Sat 0.80× · WB -30"); ++w) {
        const QString shown = ClipRowDelegate::fittedText(full, metrics, w);
        EXPECT_LE(metrics.horizontalAdvance(shown), w);
        // The full text, an empty one and a lone ellipsis have no cut to examine.
        if (shown != full && shown.size() > 1) {
            ASSERT_TRUE(shown.endsWith(QStringLiteral("…"))) << shown.toStdString();
            const QString kept = shown.chopped(1);
            // The character after the kept part must be a space. For "+3.0 EV…" the kept part has
            // 7 characters, and index 7 of the full text is the space before the dot.
            EXPECT_TRUE(full.startsWith(kept) && full.at(kept.size()) == QLatin1Char(' '))
                << "cut inside a value: " << shown.toStdString();
        }
    }
}

// A row shows its clip's picture (a grey clip: grey), brighter once a grade is committed; a file that
// cannot be read keeps the film placeholder. The picture sits at the row's left, inside its padding.
TEST_F(WindowTest, ARowShowsItsThumbnailAndRenewsItAfterACommittedGrade) {
    testsupport::ClipSpec grey;
    grey.videoSource = QStringLiteral("color=c=0x404040");
    addAndProbe({clip(QStringLiteral("grey.mp4"), grey), file(QStringLiteral("broken.mp4"), "not a video")});
    ClipRowsView* rows = window->content()->clipList()->rows();
    // Samples one pixel 26 to the right of the row's left edge, at mid-height. `grab` renders the
    // viewport anew on each call, so polling this sees repaints as they happen.
    const auto pictureAt = [&](int row) {
        const QRect box = rows->visualRect(rows->model()->index(row, 0));
        return rows->viewport()->grab().toImage().pixel(box.left() + 6 + 8 + 12, box.center().y());
    };
    const auto& thumbnails = model->thumbnails();
    const QUuid id = model->clips().first().id;
    // First the thumbnail must exist, then the row must have painted it; the two waits tell a
    // missing picture from a missing repaint.
    ASSERT_TRUE(testsupport::waitUntil([&] { return thumbnails.thumbnail(id).has_value(); }, 20000));
    // Red, green and blue are equal in a grey, so green alone will do. The tolerance of 8 accepts
    // 0x38 to 0x48, since encoding and scaling may shift the value a little.
    ASSERT_TRUE(testsupport::waitUntil([&] { return std::abs(qGreen(pictureAt(0)) - 0x40) <= 8; }, 3000))
        << std::hex << pictureAt(0);
    EXPECT_TRUE(thumbnails.isUnreadable(model->clips().last().id));
    EXPECT_GT(std::abs(qGreen(pictureAt(1)) - 0x40), 8) << "the placeholder, not a picture";

    model->selectClip(id);
    model->preview().liveGrade().setExposure(1);
    model->preview().commitLiveGrade();
    // One stop more doubles the light, and the expected grey goes from 0x40 to 0x80, within 10.
    EXPECT_TRUE(testsupport::waitUntil([&] { return std::abs(qGreen(pictureAt(0)) - 0x80) <= 10; }, 3000))
        << std::hex << pictureAt(0);
    if (!qEnvironmentVariableIsEmpty("LOOMCUT_SCREENSHOT_DIR")) {
        // The picture shows the preview's frame, not the view on its way to it.
        const PreviewPane* pane = window->findChild<PreviewPane*>();
        // The result is not checked: the wait only serves the screenshot, which is taken even if
        // no frame appears in time.
        testsupport::waitUntil([&] { return pane->liveView() && pane->liveView()->presentedFrames() > 0; },
                               5000);
        QTest::qWait(500);
    }
    screenshotsInBothPalettes(window.get(), QStringLiteral("clip-rows-with-thumbnails"));
}

// A converted clip whose file came out short says so under its name, as a failed one says why it failed.
TEST_F(WindowTest, ARowSaysThatItsClipEndedEarlyAsAFailedOneSaysWhy) {
    ClipListView* list = window->content()->clipList();
    addAndProbe({clip("Beach walk.mp4"), clip("City lights.mp4"), clip("Forest path.mp4")});
    // A copy: edits to it reach the rows only through `setClips`. The statuses are set by hand, so
    // no conversion runs here.
    QList<ClipItem> clips = model->clips();
    for (ClipItem& item : clips) {
        item.status = ClipStatus::done;
    }
    model->setClips(clips);
    // Measured while the clips are done and have no message, as the baseline for the comparisons
    // below.
    const int plainHeight = list->rows()->sizeHintForRow(0);
    clips[0].notice = QStringLiteral("ended early: 10.0 s of 20.0 s could be read");
    clips[2].status = ClipStatus::failed;
    clips[2].errorMessage = QStringLiteral("Forest path.mp4 is damaged: its video cannot be read.");
    model->setClips(clips);
    // The first and third rows grow to hold their message, while the clip without one keeps the
    // plain height.
    EXPECT_GT(list->rows()->sizeHintForRow(0), plainHeight);
    EXPECT_EQ(list->rows()->sizeHintForRow(1), plainHeight);
    EXPECT_GT(list->rows()->sizeHintForRow(2), plainHeight);
    model->selectClip(clips[1].id); // the notice in its own colour, off the selection
    if (!qEnvironmentVariableIsEmpty("LOOMCUT_SCREENSHOT_DIR")) {
        QTest::qWait(1500); // the picture shows the preview loaded, not on its way
    }
    screenshot(window.get(), QStringLiteral("clip-rows-ended-early"));

    // A notice belongs to a finished clip only.
    clips[0].status = ClipStatus::ready;
    // The notice text is still set on this clip; only its status changed, and that alone takes the
    // extra height away.
    model->setClips(clips);
    EXPECT_EQ(list->rows()->sizeHintForRow(0), plainHeight);
}
