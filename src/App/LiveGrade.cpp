/*
 * Holds four grade values and signals a change only when a value really differs, which also ends
 * the echo when a control writes back what it was just told.
 */
#include "App/LiveGrade.h"

LiveGrade::LiveGrade(QObject* parent)
    : QObject(parent) {}

void LiveGrade::setExposure(double value) {
    if (grade_.exposure == value) {
        return;
    }
    grade_.exposure = value;
    emit exposureChanged(value);
}

void LiveGrade::setContrast(double value) {
    if (grade_.contrast == value) {
        return;
    }
    grade_.contrast = value;
    emit contrastChanged(value);
}

void LiveGrade::setSaturation(double value) {
    if (grade_.saturation == value) {
        return;
    }
    grade_.saturation = value;
    emit saturationChanged(value);
}

void LiveGrade::setTemperature(double value) {
    if (grade_.temperature == value) {
        return;
    }
    grade_.temperature = value;
    emit temperatureChanged(value);
}

// Signals go out between the steps: a slot on exposureChanged still reads the old contrast,
// saturation and temperature.
void LiveGrade::setGrade(const Grade& grade) {
    setExposure(grade.exposure);
    setContrast(grade.contrast);
    setSaturation(grade.saturation);
    setTemperature(grade.temperature);
}
