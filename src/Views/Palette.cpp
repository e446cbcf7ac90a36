/*
 * Derives a light and a dark palette from a few colours each and puts one of them on the whole
 * application. The constructor chooses by asking the current window colour, then GTK_THEME, then
 * the desktop portal over D-Bus, a later answer overriding an earlier one. It also subscribes to
 * the portal's change signal, so that a switch while the program runs goes through settingChanged
 * to the same apply. Reply and signal are both read by portalPrefersDark, and an answer without a
 * preference changes nothing.
 */
#include "Views/Palette.h"

#include "Views/WindowStyle.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QStyle>

namespace {

// A share of 0 gives a, and 1 gives b. Alpha is not carried over: the result is opaque.
QColor mix(const QColor& a, const QColor& b, double share) {
    return QColor::fromRgbF(float(a.redF() * (1 - share) + b.redF() * share),
                            float(a.greenF() * (1 - share) + b.greenF() * share),
                            float(a.blueF() * (1 - share) + b.blueF() * share));
}

QPalette build(const QColor& window, const QColor& base, const QColor& text, const QColor& button,
               const QColor& accent) {
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, mix(base, window, 0.5));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, accent);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, mix(text, base, 0.5));
    p.setColor(QPalette::Light, mix(button, Qt::white, 0.5));
    p.setColor(QPalette::Midlight, mix(button, Qt::white, 0.25));
    p.setColor(QPalette::Mid, mix(button, Qt::black, 0.25));
    p.setColor(QPalette::Dark, mix(button, Qt::black, 0.45));
    p.setColor(QPalette::Shadow, Qt::black);
    // setColor() without a group writes all groups, so the disabled colours must come after the
    // general ones or they would be overwritten. In the light palette red goes from 29 to 29 *
    // 0.45 + 236 * 0.55, about 143.
    const QColor dimmed = mix(text, window, 0.55);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, dimmed);
    }
    p.setColor(QPalette::Disabled, QPalette::Highlight, mix(accent, window, 0.5));
    return p;
}

// What xdg-desktop-portal says: 1 prefers dark, 2 prefers light, 0 no preference (or no portal).
std::optional<bool> portalPrefersDark(const QVariant& value) {
    QVariant inner = value;
    // The value can arrive wrapped more than once, so it is unwrapped until something else than a
    // D-Bus variant is left. The type check keeps merely convertible values out of the loop.
    while (inner.canConvert<QDBusVariant>() && inner.userType() == qMetaTypeId<QDBusVariant>()) {
        inner = inner.value<QDBusVariant>().variant();
    }
    bool ok = false;
    const uint scheme = inner.toUInt(&ok);
    // A value that is not a number counts as no preference; any number other than 0 and 1 counts
    // as light.
    if (!ok || scheme == 0) {
        return std::nullopt;
    }
    return scheme == 1;
}

} // namespace

namespace Palette {

QPalette light() {
    return build(QColor(0xec, 0xec, 0xec), QColor(0xff, 0xff, 0xff), QColor(0x1d, 0x1d, 0x1f),
                 QColor(0xf6, 0xf6, 0xf6), QColor(0x1a, 0x73, 0xe8));
}

QPalette dark() {
    const QColor button(0x3a, 0x3a, 0x3d);
    QPalette p = build(QColor(0x2b, 0x2b, 0x2d), QColor(0x1e, 0x1e, 0x20), QColor(0xe8, 0xe8, 0xea), button,
                       QColor(0x3d, 0x8b, 0xfd));
    // Dividers and outlines are drawn in Mid: on a dark ground they must be lighter than it, not darker.
    p.setColor(QPalette::Mid, mix(button, Qt::white, 0.12));
    return p;
}

// Mixed from the palette passed in, so it suits light and dark alike. The larger the window's
// share, the fainter the text: in the light palette red is about 116 here and about 157 for
// tertiaryText.
QColor secondaryText(const QPalette& palette) {
    return mix(palette.color(QPalette::WindowText), palette.color(QPalette::Window), 0.42);
}

QColor tertiaryText(const QPalette& palette) {
    return mix(palette.color(QPalette::WindowText), palette.color(QPalette::Window), 0.62);
}

} // namespace Palette

DesktopPalette::DesktopPalette(QApplication& app)
    : app_(app) {
    // The application takes ownership of the style.
    app.setStyle(new WindowStyle);
    const QColor given = app.palette().color(QPalette::Window);
    // A first guess, for when nothing below answers: a window of 0xececec has a lightness of about
    // 0.93 and counts as light.
    bool dark = given.lightnessF() < 0.4;
    // This can only turn dark on. An unset variable reads as empty text and leaves the guess as it
    // is.
    if (qEnvironmentVariable("GTK_THEME").endsWith(QLatin1String(":dark"))) {
        dark = true;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage read = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
                                                           QStringLiteral("/org/freedesktop/portal/desktop"),
                                                           QStringLiteral("org.freedesktop.portal.Settings"),
                                                           QStringLiteral("Read"));
        read << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
        // A short wait at start: without a portal the answer is an error at once.
        const QDBusMessage reply = bus.call(read, QDBus::Block, 500);
        // An error, a timeout or an empty reply keeps the choice made so far.
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            if (auto prefers = portalPrefersDark(reply.arguments().first())) {
                dark = *prefers;
            }
        }
        // The slot is matched by its text at run time, so a change to settingChanged's name or
        // parameters must be repeated here; the compiler will not notice.
        bus.connect(QStringLiteral("org.freedesktop.portal.Desktop"),
                    QStringLiteral("/org/freedesktop/portal/desktop"),
                    QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"), this,
                    SLOT(settingChanged(QString, QString, QDBusVariant)));
    }
    apply(dark);
}

void DesktopPalette::apply(bool dark) {
    // Set before the palette, so that code which runs on the palette change already finds the new
    // value.
    dark_ = dark;
    app_.setPalette(dark ? Palette::dark() : Palette::light());
}

void DesktopPalette::settingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    // The signal reports the portal's other settings too, so they are filtered out here. When the
    // preference is withdrawn, the palette in use stays.
    if (group == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme")) {
        if (auto prefers = portalPrefersDark(QVariant::fromValue(value))) {
            apply(*prefers);
        }
    }
}
