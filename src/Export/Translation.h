#pragma once

#include <QLocale>
#include <QTranslator>

// The program's texts and Qt's own (dialog buttons, shortcut names) in the language of a locale, installed
// on the application for as long as this object lives. A language without a catalogue keeps the English
// texts the code is written in.
class Translation {
public:
    explicit Translation(const QLocale& locale = QLocale());
    ~Translation();
    Translation(const Translation&) = delete;
    Translation& operator=(const Translation&) = delete;

    // True when the program's own catalogue for the locale was found and installed.
    bool hasCatalogue() const { return ownInstalled_; }

private:
    QTranslator own_;
    QTranslator qt_;
    bool ownInstalled_ = false;
    bool qtInstalled_ = false;
};
