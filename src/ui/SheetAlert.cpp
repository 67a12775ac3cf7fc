/*
 * Builds the message box with the title as both window title and emphasised main text; the style
 * sheet reaches the two labels by the object names Qt gives them inside a QMessageBox.
 */
#include "ui/SheetAlert.h"

namespace kelmo {

QMessageBox* sheetAlert(QWidget* parent, const QString& title, const QString& message) {
    auto* alert = new QMessageBox(parent);
    alert->setWindowModality(Qt::WindowModal);
    alert->setWindowTitle(title);
    alert->setText(title);
    alert->setInformativeText(message);
    alert->setStyleSheet(QStringLiteral("QLabel#qt_msgbox_label { font-weight: 600; font-size: 15px; min-width: 280px; }"
                                        "QLabel#qt_msgbox_informativelabel { min-width: 280px; }"));
    return alert;
}

}  // namespace kelmo
