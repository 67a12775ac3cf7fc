#include "inspector/views/InspectorHooks.h"

#include <QDialog>

#include "app/Kelmo.h"
#include "app/SheetHost.h"
#include "inspector/views/NoiseStudio.h"

namespace kelmo {

void registerDenoiseSheet(SheetHost& host) {
    host.registerSheet(SheetKind::noise, [](Kelmo& kelmo, QDialog& sheet) -> QWidget* {
        auto snapshot = kelmo.studio().currentGradeSnapshot();
        if (!snapshot) return nullptr;
        auto state = std::make_unique<DenoiseSheet>(kelmo.studio(), std::move(*snapshot), sheet.devicePixelRatioF());
        return new NoiseStudio(std::move(state), &sheet);
    });
}

}  // namespace kelmo
