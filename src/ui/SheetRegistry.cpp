/*
 * Keeps one factory per sheet kind; registering a kind again replaces its earlier factory, and a
 * lookup hands out a pointer into the registry's own map.
 */
#include "ui/SheetRegistry.h"

namespace kelmo {

void SheetRegistry::registerSheet(SheetKind kind, Factory factory) { factories_[kind] = std::move(factory); }

const SheetRegistry::Factory* SheetRegistry::factory(SheetKind kind) const {
    const auto found = factories_.find(kind);
    return found == factories_.end() ? nullptr : &found->second;
}

}  // namespace kelmo
