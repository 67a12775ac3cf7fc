#pragma once
// The two colours every viewer and inspector view marks selected, active and changed
// states with: the accent, sRGB (42, 191, 255), and the deep blue of the prominent
// capsule button's gradient, sRGB (18, 92, 240). Both opaque.
#include <QColor>

namespace kelmo {

inline const QColor& accentColor() {
    static const QColor colour(42, 191, 255);
    return colour;
}

inline const QColor& deepBlue() {
    static const QColor colour(18, 92, 240);
    return colour;
}

}  // namespace kelmo
