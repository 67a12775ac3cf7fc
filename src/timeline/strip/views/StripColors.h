#pragma once
// The colours of the timeline strip: the accent blue of selections and trim handles,
// the cyan of the drop line, the sound roles' colours and the cell greys.
#include <QColor>

#include "timeline/model/TimelineRole.h"

namespace kelmo::StripColors {

inline QColor accentBlue() { return QColor(18, 92, 240); }
inline QColor dropCyan() { return QColor(42, 191, 255); }
inline QColor posterGrey() { return QColor::fromRgbF(0.19f, 0.19f, 0.19f); }
inline QColor mutedBand() { return QColor::fromRgbF(0.16f, 0.16f, 0.16f); }
inline QColor waveBlue() { return QColor::fromRgbF(0.53f, 0.75f, 1.0f); }
inline QColor mutedGrey() { return QColor(142, 142, 147); }
inline QColor keyYellow() { return QColor(255, 214, 10); }

inline QColor role(TimelineRole role) {
    switch (role) {
    case TimelineRole::music: return QColor::fromRgbF(0.67f, 0.56f, 1.0f);
    case TimelineRole::voice: return QColor::fromRgbF(0.31f, 0.82f, 0.83f);
    case TimelineRole::effect: return QColor::fromRgbF(1.0f, 0.69f, 0.37f);
    }
    return Qt::white;
}

inline QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(float(alpha));
    return c;
}

}  // namespace kelmo::StripColors
