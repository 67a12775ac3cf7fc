#pragma once
// The accent of the viewer's views and the sheets beside them: selected, active and
// changed states (the zoom percentage, active tools), and the deep blue of the
// prominent button. The shell's two accents under the names these views use.
#include <QColor>

namespace kelmo {

QColor accentColor();
QColor deepAccentColor();

}  // namespace kelmo
