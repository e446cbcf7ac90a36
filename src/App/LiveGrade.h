#pragma once

#include <QObject>

struct ClipItem;

// The grade values of the clip being edited, as the inspector sliders move them and before they are
// committed to the clip record. Every assignment notifies, even of an equal value.
class LiveGrade : public QObject {
    Q_OBJECT
    Q_PROPERTY(double exposure READ exposure WRITE setExposure NOTIFY exposureChanged)
    Q_PROPERTY(double contrast READ contrast WRITE setContrast NOTIFY contrastChanged)
    Q_PROPERTY(double saturation READ saturation WRITE setSaturation NOTIFY saturationChanged)
    Q_PROPERTY(double temperature READ temperature WRITE setTemperature NOTIFY temperatureChanged)

public:
    explicit LiveGrade(QObject* parent = nullptr);

    double exposure() const { return exposure_; }
    double contrast() const { return contrast_; }
    double saturation() const { return saturation_; }
    double temperature() const { return temperature_; }

    void setExposure(double value);
    void setContrast(double value);
    void setSaturation(double value);
    void setTemperature(double value);

    // Takes the clip's committed values: exposure, contrast, saturation, temperature, in that order.
    void copy(const ClipItem& from);

signals:
    void exposureChanged(double value);
    void contrastChanged(double value);
    void saturationChanged(double value);
    void temperatureChanged(double value);

private:
    double exposure_ = 0;
    double contrast_ = 1;
    double saturation_ = 1;
    double temperature_ = 0;
};
