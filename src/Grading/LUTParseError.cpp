#include "Grading/LUTParseError.h"

QString message(LUTParseError error) {
    switch (error) {
    case LUTParseError::unreadable:
        return QStringLiteral("The LUT file could not be read.");
    case LUTParseError::missingSize:
        return QStringLiteral("The LUT has no valid 3D size.");
    case LUTParseError::incomplete:
        return QStringLiteral("The LUT data is incomplete.");
    }
    return {};
}
