/*
 * Meters the image for a starting grade, but only while the item needs balance.
 */
#include "studio/FirstBalance.h"

#include "engine/develop/AutoBalance.h"

namespace kelmo {

std::optional<Grade> firstBalance(const Frame& item, const pixel::Image& image) {
    if (!item.needsBalance) return std::nullopt;
    return Engine::balancedGrade(Engine::meter(image));
}

}  // namespace kelmo
