#include "WindowTestSupport.h"

#include "App/ClipList.h"
#include "App/LiveGrade.h"
#include "App/PreviewClock.h"
#include "App/PreviewController.h"
#include "Export/Translation.h"
#include "Views/ClipListView.h"
#include "Views/ContentView.h"
#include "Views/InspectorCards.h"
#include "Views/InspectorView.h"
#include "Views/LiveSlider.h"
#include "Views/MainWindow.h"
#include "Views/PreviewPane.h"
#include "Views/TrimEditorWindow.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QButtonGroup>
#include <QLocale>
#include <QRegularExpression>
#include <QTest>

namespace {

// What a user operates or reads as a value; everything else (frames, labels, layout) may stay unnamed.
bool isControl(QAccessibleInterface* item) {
    switch (item->role()) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::EditableText:
    case QAccessible::ProgressBar:
    case QAccessible::List:
    case QAccessible::ListItem:
    case QAccessible::ButtonMenu:
        return true;
    default:
        return item->state().focusable;
    }
}

QString describe(QAccessibleInterface* item) {
    QObject* object = item->object();
    return qAccessibleRoleString(item->role()) + QStringLiteral(" ") +
           (object != nullptr ? QString::fromLatin1(object->metaObject()->className())
                              : QStringLiteral("?")) +
           QStringLiteral(" \"") + item->text(QAccessible::Name) + QStringLiteral("\"");
}

// Every shown control under the root, as Qt's accessibility interface offers them to a screen reader, that
// lacks a name or a description. Menu entries need only their name.
QStringList unnamedControls(QAccessibleInterface* root) {
    QStringList missing;
    QList<QAccessibleInterface*> pending{root};
    while (!pending.isEmpty()) {
        QAccessibleInterface* item = pending.takeFirst();
        if (item == nullptr || !item->isValid() || item->state().invisible) {
            continue;
        }
        if (item->role() == QAccessible::MenuItem) {
            if (item->text(QAccessible::Name).trimmed().isEmpty()) {
                missing << describe(item) + QStringLiteral(": no name");
            }
        } else if (isControl(item)) {
            if (item->text(QAccessible::Name).trimmed().isEmpty()) {
                missing << describe(item) + QStringLiteral(": no name");
            } else if (item->text(QAccessible::Description).trimmed().isEmpty()) {
                missing << describe(item) + QStringLiteral(": no description");
            }
        }
        for (int i = 0; i < item->childCount(); ++i) {
            pending << item->child(i);
        }
    }
    return missing;
}

QAccessibleInterface* accessible(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

} // namespace

// The window as a screen reader meets it once everything is shown: clips, a watermark with its sliders,
// the preview's bar; in English and in German, whose catalogue must not lose a name.
TEST_F(WindowTest, AScreenReaderFindsANameAndADescriptionOnEveryControl) {
    addAndProbe({clip("a.mp4"), clip("b.mp4")});
    ASSERT_TRUE(chooseWatermark(png("badge.png", 200, 100)));
    ASSERT_TRUE(testsupport::waitUntil([&] { return model->preview().clock().isPlayable(); }));
    QApplication::processEvents();
    ASSERT_TRUE(window->content()->inspector()->watermark()->settingsGroup()->isVisible());

    EXPECT_EQ(unnamedControls(accessible(window.get())), QStringList());
    // During a run: the progress bar and the stop buttons.
    model->exporter().start();
    ASSERT_TRUE(model->exporter().isConverting());
    QApplication::processEvents();
    EXPECT_EQ(unnamedControls(accessible(window.get())), QStringList());
    model->exporter().cancel();
    ASSERT_TRUE(waitForRunEnd());
    window->trimWindow()->present();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->trimWindow()));
    EXPECT_EQ(unnamedControls(accessible(window->trimWindow())), QStringList());

    window.reset();
    const Translation german{QLocale(QLocale::German, QLocale::Germany)};
    window = std::make_unique<MainWindow>(*model);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(unnamedControls(accessible(window.get())), QStringList());
}

// The codec's two segments are one exclusive choice: toggling one through the accessibility interface, as
// a screen reader does, changes the export's codec, and the other segment lets go.
TEST_F(WindowTest, TogglingACodecThroughTheAccessibilityInterfaceChangesTheSetting) {
    QButtonGroup* codecs = window->content()->inspector()->encode()->codecButtons();
    for (const VideoCodec codec : {VideoCodec::hevc, VideoCodec::h264}) {
        SCOPED_TRACE(int(codec));
        QAccessibleInterface* segment = accessible(codecs->button(int(codec)));
        ASSERT_NE(segment, nullptr);
        EXPECT_EQ(segment->role(), QAccessible::RadioButton);
        ASSERT_NE(segment->actionInterface(), nullptr);
        segment->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        EXPECT_EQ(model->exporter().settings().codec, codec);
        EXPECT_TRUE(segment->state().checked);
        const VideoCodec other = codec == VideoCodec::h264 ? VideoCodec::hevc : VideoCodec::h264;
        EXPECT_FALSE(accessible(codecs->button(int(other)))->state().checked);
    }
    // Toggling the chosen one again keeps the choice: an exclusive pair never has none.
    QAccessibleInterface* chosen = accessible(codecs->button(int(VideoCodec::h264)));
    chosen->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(model->exporter().settings().codec, VideoCodec::h264);
    EXPECT_TRUE(chosen->state().checked);
}

// A slider reads its value with its unit, and a value set through the interface is a whole edit: the
// clip keeps it, as after a drag.
TEST_F(WindowTest, SlidersReadTheirValueWithItsUnitAndTakeAValueAsAnEdit) {
    addAndProbe({clip("a.mp4")});
    QApplication::processEvents();
    AdjustmentsSection* adjustments = window->content()->inspector()->adjustments();
    QAccessibleInterface* exposure = accessible(adjustments->exposure()->slider());
    ASSERT_NE(exposure->valueInterface(), nullptr);
    EXPECT_EQ(exposure->text(QAccessible::Name), QStringLiteral("Exposure"));
    EXPECT_EQ(exposure->valueInterface()->minimumValue().toDouble(), -3.0);
    EXPECT_EQ(exposure->valueInterface()->maximumValue().toDouble(), 3.0);

    exposure->valueInterface()->setCurrentValue(0.5);
    EXPECT_NEAR(model->preview().liveGrade().exposure(), 0.5, 1e-3);
    EXPECT_NEAR(model->selectedClip()->grade.exposure, 0.5, 1e-3);
    EXPECT_NEAR(exposure->valueInterface()->currentValue().toDouble(), 0.5, 1e-3);
    EXPECT_EQ(exposure->text(QAccessible::Value), QStringLiteral("+0.50 EV"));

    QAccessibleInterface* saturation = accessible(adjustments->saturation()->slider());
    EXPECT_EQ(saturation->text(QAccessible::Value), QStringLiteral("1.00×"));
    QAccessibleInterface* position = accessible(window->findChild<PreviewPane*>()->scrubber());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^0:0\\d\\.\\d$"))
                    .match(position->text(QAccessible::Value))
                    .hasMatch())
        << position->text(QAccessible::Value).toStdString();

    // A disabled slider takes nothing.
    adjustments->exposure()->slider()->setEnabled(false);
    exposure->valueInterface()->setCurrentValue(-1.0);
    EXPECT_NEAR(model->selectedClip()->grade.exposure, 0.5, 1e-3);
}

// A row says what became of its clip, and why when it failed, through Qt's own item interface.
TEST_F(WindowTest, ClipRowsTellTheirStatusAndTheReason) {
    ClipItem clipItem(QUrl::fromLocalFile(QStringLiteral("/v/a.mp4")));
    clipItem.duration = 10;
    struct Case {
        ClipStatus status;
        double progress;
        std::optional<QString> error;
        std::optional<QString> notice;
        QString name;
        QString descriptionStart;
    };
    const QList<Case> cases{
        {ClipStatus::ready, 0, std::nullopt, std::nullopt, "a.mp4, Ready", "0:10"},
        {ClipStatus::converting, 0.4, std::nullopt, std::nullopt, "a.mp4, Converting, 40%", "0:10"},
        {ClipStatus::done, 1, std::nullopt, "ended early", "a.mp4, Converted", "ended early; 0:10"},
        {ClipStatus::failed, 0, "no picture", std::nullopt, "a.mp4, Failed", "no picture; 0:10"},
        // A failure's reason is told, a notice left from an earlier run is not.
        {ClipStatus::failed, 0, "no picture", "ended early", "a.mp4, Failed", "no picture; 0:10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        clipItem.status = c.status;
        clipItem.progress = c.progress;
        clipItem.errorMessage = c.error;
        clipItem.notice = c.notice;
        EXPECT_EQ(ClipList::accessibleName(clipItem), c.name);
        EXPECT_EQ(ClipList::accessibleDescription(clipItem), c.descriptionStart);
    }

    addAndProbe({clip("a.mp4")});
    QApplication::processEvents();
    QAccessibleInterface* list = accessible(window->content()->clipList()->rows());
    ASSERT_NE(list, nullptr);
    ASSERT_GE(list->childCount(), 1);
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), QStringLiteral("a.mp4, Ready"));
    EXPECT_TRUE(list->child(0)->text(QAccessible::Description).startsWith(QStringLiteral("0:01")));
}
