#pragma once

#include "Grading/CubeLUT.h"
#include "Grading/GradeDefinition.h"
#include "Models/Grade.h"

#include <QImage>
#include <QString>

#include <optional>

// Grades the still frame of a clip that is not played live. Main-thread object, one per application.
class PreviewGrader {
public:
    // The ungraded still of the selected clip; set and cleared by the application model.
    std::optional<QImage> sourceImage;

    // A LUT that fails to load gives no LUT; nothing is reported.
    void setLUT(const std::optional<QString>& path);
    // A table read already (the application reads every format and reports what it cannot read).
    void setLUT(std::optional<CubeLUT> lut) { lut_ = std::move(lut); }
    const std::optional<CubeLUT>& lut() const { return lut_; }

    // The graded still, or nothing when there is no source, when every value is neutral and there is no
    // LUT (the caller shows the ungraded still), or when the source is too small to show.
    std::optional<QImage> render(const Grade& grade, const GradeDefinition::Choice& choice = {}) const;

private:
    std::optional<CubeLUT> lut_;
};
