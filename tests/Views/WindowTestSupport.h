#pragma once

#include "../App/AppModelTestSupport.h"

#include <QPoint>
#include <QString>

#include <memory>

class MainWindow;
class QMimeData;
class QWidget;

// The main window over a test model (working and output folders in a temporary folder), shown on the
// test display.
class WindowTest : public AppModelTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Sends a drag of the data over the widget at the point and drops it there; true when it was taken.
    static bool drop(QWidget* target, QMimeData* data, QPoint at = {20, 20});

    std::unique_ptr<MainWindow> window;
};

// Saves a picture of the widget as <name>.png into the folder named by LOOMCUT_SCREENSHOT_DIR, when set
// (scripts/screenshots.sh sets it to docs/screenshots).
void screenshot(QWidget* widget, const QString& name);
// The same in the program's light and dark palettes, as <name>-light.png and <name>-dark.png; the palette
// the test had is back afterwards.
void screenshotsInBothPalettes(QWidget* widget, const QString& name);

// Answers the next file dialog that opens as a user would: types the names (in quotes) into its name field
// in the given folder and accepts, or cancels. It looks every 20 ms until the dialog is up. openedIn, when
// given, receives the folder the dialog showed when it came up.
void answerNextFileDialog(const QString& folder, const QStringList& names, bool accept = true,
                          QString* openedIn = nullptr);

// Waits until the export hint names the encoder (its lookup runs ffmpeg, which must be done by the end).
bool waitForEncoderHint(AppModel& model);
