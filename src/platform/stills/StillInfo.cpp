/*
 * Picks the first date present, and gives none when all three are missing.
 */
#include "platform/stills/StillInfo.h"

namespace kelmo {

std::optional<std::string> StillDates::captureDate() const {
    if (dateTimeOriginal) return dateTimeOriginal;
    if (dateTimeDigitized) return dateTimeDigitized;
    return dateTime;
}

}  // namespace kelmo
