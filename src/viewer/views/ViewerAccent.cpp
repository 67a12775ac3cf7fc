/*
 * Maps each accent function straight onto one shared lens colour.
 */
#include "viewer/views/ViewerAccent.h"

#include "ui/Appearance.h"

namespace kelmo {

QColor accentColor() { return lensCyan(); }
QColor deepAccentColor() { return lensBlue(); }

}  // namespace kelmo
