// Where the export sheet and the export report meet the window.
#include "ui/SheetRegistry.h"
#include "delivery/views/DeliverySheet.h"
#include "delivery/views/Receipt.h"
#include "studio/Studio.h"

namespace kelmo {

void registerDeliverySheets(SheetRegistry& host) {
    host.registerSheet(SheetKind::exportSheet, [](Studio& studio, QDialog& sheet) -> QWidget* {
        return new DeliverySheet(studio, sheet);
    });
    host.registerSheet(SheetKind::receipt, [](Studio& studio, QDialog& sheet) -> QWidget* {
        if (!studio.receipt()) return nullptr;
        return new Receipt(*studio.receipt(), sheet, [&studio] { studio.exportAgain(); });
    });
}

}  // namespace kelmo
