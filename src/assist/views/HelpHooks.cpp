#include "assist/views/HelpHooks.h"

#include <QDialog>

#include "ui/SheetRegistry.h"
#include "assist/views/GradeHelpSheet.h"
#include "platform/language/LanguageModel.h"

namespace kelmo {

void registerHelpSheet(SheetRegistry& host) {
    host.registerSheet(SheetKind::help, [](Studio& studio, QDialog& sheet) -> QWidget* {
        auto* help = new GradeHelpSheet(studio, systemLanguageModel(), &sheet);
        sheet.setFixedSize(GradeHelpSheet::kWidth, GradeHelpSheet::kHeight);
        QObject::connect(help, &GradeHelpSheet::doneClicked, &sheet, &QDialog::reject);
        // Closing in any way stops a lookup; the flow goes with the sheet.
        QObject::connect(&sheet, &QDialog::finished, help, [help] { help->flow().cancelLookup(); });
        return help;
    });
}

}  // namespace kelmo
