#!/usr/bin/env bash
# Renews the pictures of the window in docs/screenshots: the window tests draw them on a virtual display, the
# main window at normal density and at twice that, the preview pane and the clip rows at normal density.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build --parallel 4 --target test_views
mkdir -p docs/screenshots
for scale in 1 2; do
    LOOMCUT_SCREENSHOT_DIR="$PWD/docs/screenshots" QT_SCALE_FACTOR=$scale QT_QPA_PLATFORM=xcb \
        xvfb-run -a -s '-screen 0 2600x1800x24' build/tests/Views/test_views --gtest_filter='Screenshots*'
done
LOOMCUT_SCREENSHOT_DIR="$PWD/docs/screenshots" QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s '-screen 0 2600x1800x24' build/tests/Views/test_views \
    --gtest_filter='GLPreviewPane.Picture*:GLPreviewPane.CheckExport*:GLPreviewPane.TheBadge*:WindowTest.ARowShowsItsThumbnail*:WindowTest.ARowSaysThatItsClipEndedEarly*:WindowTest.AClipThatCannotBeRead*:BatchWindow.ClipsThatCannotBeRead*:BatchWindow.TheStatusBarShowsTimeLeft*:WindowTestSkippedFiles.AMixedDrop*:WindowTest.AnHdrClip*:WindowTest.APqPicture*:WindowTest.ShowExportColours*'
# The window as it opens on a 1920 x 1080 screen at twice the density, and the keyboard shortcuts window.
LOOMCUT_SCREENSHOT_DIR="$PWD/docs/screenshots" QT_SCALE_FACTOR=2 QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s '-screen 0 1920x1080x24' build/tests/Views/test_views \
    --gtest_filter='Screenshots.TheWindowAsItOpensOnA1920x1080ScreenAtTwiceTheDensity'
LOOMCUT_SCREENSHOT_DIR="$PWD/docs/screenshots" QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s '-screen 0 2600x1800x24' build/tests/Views/test_views \
    --gtest_filter='KeyboardWindow.TheHelpMenuListsTheShortcutsAndNamesTheVersions'
