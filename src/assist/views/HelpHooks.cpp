#include "assist/views/HelpHooks.h"

#include <QDialog>

#include "app/Kelmo.h"
#include "app/SheetHost.h"
#include "assist/views/GradeHelpSheet.h"
#include "platform/language/LanguageModel.h"

namespace kelmo {

void registerHelpSheet(SheetHost& host) {
    host.registerSheet(SheetKind::help, [](Kelmo& kelmo, QDialog& sheet) -> QWidget* {
        auto* help = new GradeHelpSheet(kelmo.studio(), systemLanguageModel(), &sheet);
        sheet.setFixedSize(GradeHelpSheet::kWidth, GradeHelpSheet::kHeight);
        QObject::connect(help, &GradeHelpSheet::doneClicked, &sheet, &QDialog::reject);
        // Closing in any way stops a lookup; the flow goes with the sheet.
        QObject::connect(&sheet, &QDialog::finished, help, [help] { help->flow().cancelLookup(); });
        return help;
    });
}

}  // namespace kelmo
