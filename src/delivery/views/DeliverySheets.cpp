// Where the export sheet and the export report meet the window.
#include "app/Kelmo.h"
#include "app/SheetHost.h"
#include "delivery/views/DeliverySheet.h"
#include "delivery/views/Receipt.h"
#include "studio/Studio.h"

namespace kelmo {

void registerDeliverySheets(SheetHost& host) {
    host.registerSheet(SheetKind::exportSheet, [](Kelmo& kelmo, QDialog& sheet) -> QWidget* {
        return new DeliverySheet(kelmo.studio(), sheet);
    });
    host.registerSheet(SheetKind::receipt, [](Kelmo& kelmo, QDialog& sheet) -> QWidget* {
        Studio& studio = kelmo.studio();
        if (!studio.receipt()) return nullptr;
        return new Receipt(*studio.receipt(), sheet, [&studio] { studio.exportAgain(); });
    });
}

}  // namespace kelmo
