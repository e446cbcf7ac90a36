#pragma once

#include "Models/Grade.h"

#include <QObject>

// The grade values of the clip being edited, as the inspector sliders move them and before they are
// committed to the clip record. Each value notifies when it changes.
class LiveGrade : public QObject {
    Q_OBJECT
    Q_PROPERTY(double exposure READ exposure WRITE setExposure NOTIFY exposureChanged)
    Q_PROPERTY(double contrast READ contrast WRITE setContrast NOTIFY contrastChanged)
    Q_PROPERTY(double saturation READ saturation WRITE setSaturation NOTIFY saturationChanged)
    Q_PROPERTY(double temperature READ temperature WRITE setTemperature NOTIFY temperatureChanged)

public:
    explicit LiveGrade(QObject* parent = nullptr);

    double exposure() const { return grade_.exposure; }
    double contrast() const { return grade_.contrast; }
    double saturation() const { return grade_.saturation; }
    double temperature() const { return grade_.temperature; }
    const Grade& grade() const { return grade_; }

    void setExposure(double value);
    void setContrast(double value);
    void setSaturation(double value);
    void setTemperature(double value);

    // Sets all four values: exposure, contrast, saturation, temperature, in that order.
    void setGrade(const Grade& grade);

signals:
    void exposureChanged(double value);
    void contrastChanged(double value);
    void saturationChanged(double value);
    void temperatureChanged(double value);

private:
    Grade grade_;
};
