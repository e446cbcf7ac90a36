#include "App/LiveGrade.h"

#include "Models/ClipItem.h"

LiveGrade::LiveGrade(QObject* parent)
    : QObject(parent) {}

void LiveGrade::setExposure(double value) {
    exposure_ = value;
    emit exposureChanged(value);
}

void LiveGrade::setContrast(double value) {
    contrast_ = value;
    emit contrastChanged(value);
}

void LiveGrade::setSaturation(double value) {
    saturation_ = value;
    emit saturationChanged(value);
}

void LiveGrade::setTemperature(double value) {
    temperature_ = value;
    emit temperatureChanged(value);
}

void LiveGrade::copy(const ClipItem& from) {
    setExposure(from.exposure);
    setContrast(from.contrast);
    setSaturation(from.saturation);
    setTemperature(from.temperature);
}
