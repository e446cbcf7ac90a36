/*
 * Loads two catalogues for a locale and installs those found. Qt searches the translator installed
 * last first, so Qt's own texts are looked up before the program's.
 */
#include "Export/Translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>

Translation::Translation(const QLocale& locale) {
    // The catalogues are built into the program (qt_add_translations puts them under :/i18n).
    if (own_.load(locale, QStringLiteral("loomcut"), QStringLiteral("_"), QStringLiteral(":/i18n"))) {
        ownInstalled_ = QCoreApplication::installTranslator(&own_);
    }
    if (qt_.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        qtInstalled_ = QCoreApplication::installTranslator(&qt_);
    }
}

// Removes just what was installed, while both translators still exist.
Translation::~Translation() {
    if (qtInstalled_) {
        QCoreApplication::removeTranslator(&qt_);
    }
    if (ownInstalled_) {
        QCoreApplication::removeTranslator(&own_);
    }
}
