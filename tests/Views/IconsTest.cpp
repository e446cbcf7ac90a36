// The window's pictures come from the desktop's icon theme where it has them and from our own SVGs where
// it does not (no theme at all, or a theme without the name), so no button is ever left blank.
#include "Views/Icons.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr Icons::Symbol lastSymbol = Icons::Symbol::playAll;

QImage picture(const QIcon& icon) {
    return icon.pixmap(QSize(16, 16), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
}

bool hasInk(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).alpha() > 0) {
                return true;
            }
        }
    }
    return false;
}

class IconThemes : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(themes.isValid());
        QIcon::setThemeSearchPaths({themes.path()});
        QIcon::setFallbackSearchPaths({});
        QIcon::setFallbackThemeName(QStringLiteral("absent-fallback"));
    }
    void TearDown() override {
        QIcon::setThemeSearchPaths(searchPaths);
        QIcon::setFallbackSearchPaths(fallbackPaths);
        QIcon::setFallbackThemeName(fallbackTheme);
        QIcon::setThemeName(theme);
    }

    // A theme of 16 x 16 pictures in one flat colour, under the given freedesktop names.
    void makeTheme(const QString& name, const QStringList& icons, QColor colour) {
        const QDir root(themes.path());
        ASSERT_TRUE(root.mkpath(name + QStringLiteral("/16x16/apps")));
        QFile index(root.filePath(name + QStringLiteral("/index.theme")));
        ASSERT_TRUE(index.open(QIODevice::WriteOnly));
        index.write("[Icon Theme]\nName=" + name.toUtf8() +
                    "\nDirectories=16x16/apps\n\n[16x16/apps]\nSize=16\nType=Fixed\n");
        index.close();
        QImage flat(16, 16, QImage::Format_ARGB32);
        flat.fill(colour);
        for (const QString& icon : icons) {
            ASSERT_TRUE(flat.save(root.filePath(name + QStringLiteral("/16x16/apps/") + icon + ".png")));
        }
    }

    const QString theme = QIcon::themeName();
    const QStringList searchPaths = QIcon::themeSearchPaths();
    const QStringList fallbackPaths = QIcon::fallbackSearchPaths();
    const QString fallbackTheme = QIcon::fallbackThemeName();
    QTemporaryDir themes;
};

} // namespace

TEST_F(IconThemes, WithoutAThemeEverySymbolIsOurOwnPicture) {
    QIcon::setThemeName(QStringLiteral("not-installed"));
    for (int i = 0; i <= int(lastSymbol); ++i) {
        const auto symbol = Icons::Symbol(i);
        const QIcon icon = Icons::icon(symbol);
        ASSERT_FALSE(icon.isNull()) << i;
        const QImage bundled = picture(QIcon(Icons::fallbackPath(symbol)));
        EXPECT_TRUE(hasInk(bundled)) << Icons::fallbackPath(symbol).toStdString();
        EXPECT_EQ(picture(icon), bundled) << i;
    }
}

TEST_F(IconThemes, AThemeGivesTheNamesItHasAndOurPicturesStandInForTheRest) {
    makeTheme(QStringLiteral("Flat"), {QStringLiteral("folder"), QStringLiteral("list-add")}, Qt::red);
    QIcon::setThemeName(QStringLiteral("Flat"));
    const QImage red =
        picture(QIcon(QDir(themes.path()).filePath(QStringLiteral("Flat/16x16/apps/folder.png"))));
    EXPECT_EQ(picture(Icons::icon(Icons::Symbol::folder)), red);
    EXPECT_EQ(picture(Icons::icon(Icons::Symbol::add)), red);
    // Not in the theme: ours. The status marks keep ours whatever the theme has, their colour is their
    // meaning.
    for (auto symbol :
         {Icons::Symbol::remove, Icons::Symbol::image, Icons::Symbol::done, Icons::Symbol::lut}) {
        const QIcon icon = Icons::icon(symbol);
        ASSERT_FALSE(icon.isNull());
        EXPECT_EQ(picture(icon), picture(QIcon(Icons::fallbackPath(symbol))))
            << Icons::fallbackPath(symbol).toStdString();
    }
}
