#pragma once

#include <QColor>
#include <QDBusVariant>
#include <QObject>
#include <QPalette>

class QApplication;

// The window's colours: the desktop's light or dark scheme, and the dimmed text styles drawn from it.
namespace Palette {

QPalette light();
QPalette dark();
// Text one and two steps dimmer than the window text (captions, legends).
QColor secondaryText(const QPalette& palette);
QColor tertiaryText(const QPalette& palette);

} // namespace Palette

// Keeps the application on the desktop's colour scheme: the one the desktop portal reports (and reports
// again when the user switches), else GTK_THEME's ":dark" variant, else a dark palette a platform theme set.
class DesktopPalette : public QObject {
    Q_OBJECT

public:
    explicit DesktopPalette(QApplication& app);

    void apply(bool dark);
    bool isDark() const { return dark_; }

private slots:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    QApplication& app_;
    bool dark_ = false;
};
