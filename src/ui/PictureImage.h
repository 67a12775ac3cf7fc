#pragma once
// A studio picture (8-bit RGBA in sRGB) as a QImage that shares its pixels.
#include <QImage>

#include "studio/Filmstrip.h"

namespace kelmo {

QImage pictureImage(const Picture& picture);

}  // namespace kelmo
