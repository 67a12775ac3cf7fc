#pragma once
// The alert form of the sheets: a window-modal message box over the sheet, opened
// without blocking (the caller adds its buttons, reacts to `finished` and calls
// open()), whose question stands out above its message at a readable width.
#include <QMessageBox>

namespace kelmo {

QMessageBox* sheetAlert(QWidget* parent, const QString& title, const QString& message);

}  // namespace kelmo
