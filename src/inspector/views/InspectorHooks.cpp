/*
 * Registers a factory that builds the noise sheet's content from a fresh snapshot on each call,
 * handing the new widget its state and the dialog as its parent.
 */
#include "inspector/views/InspectorHooks.h"

#include <QDialog>

#include "ui/SheetRegistry.h"
#include "inspector/views/NoiseStudio.h"
#include "studio/Studio.h"

namespace kelmo {

void registerDenoiseSheet(SheetRegistry& host) {
    host.registerSheet(SheetKind::noise, [](Studio& studio, QDialog& sheet) -> QWidget* {
        auto snapshot = studio.currentGradeSnapshot();
        if (!snapshot) return nullptr;
        auto state = std::make_unique<DenoiseSheet>(studio, std::move(*snapshot), sheet.devicePixelRatioF());
        return new NoiseStudio(std::move(state), &sheet);
    });
}

}  // namespace kelmo
