/*
 * Turns each reason for refusing a LUT into a sentence, looked up through Qt's translations at the
 * moment of the call, so the language is that of the translator installed then.
 */
#include "Grading/LUTParseError.h"

#include <QCoreApplication>

QString message(LUTParseError error) {
    switch (error) {
    case LUTParseError::unreadable:
        return QCoreApplication::translate("LUTParseError", "The LUT file could not be read.");
    case LUTParseError::missingSize:
        return QCoreApplication::translate("LUTParseError", "The LUT has no valid 3D size.");
    case LUTParseError::incomplete:
        return QCoreApplication::translate("LUTParseError", "The LUT data is incomplete.");
    case LUTParseError::tooManyRows:
        return QCoreApplication::translate("LUTParseError",
                                           "The LUT holds more rows than its size calls for.");
    case LUTParseError::badRow:
        return QCoreApplication::translate("LUTParseError",
                                           "The LUT has a data line that is not three numbers.");
    case LUTParseError::badDomain:
        return QCoreApplication::translate("LUTParseError", "The LUT's input range is not valid.");
    }
    // Reached just for a value outside the enumerators. With no default case above, a compiler can
    // warn when a new error has no text.
    return {};
}
