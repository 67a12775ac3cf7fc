/*
 * Samples the visible part of a sound at even x steps, building the volume line and the peak
 * columns in a single loop, then draws columns, line and beat ticks in that order. Times come from
 * mapping x back through the timeline's cells, because time runs linearly only inside each cell.
 */
#include "timeline/strip/views/SoundWavePainter.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "timeline/model/TimelineDraft.h"
#include "timeline/strip/views/StripColors.h"

namespace kelmo {

QColor soundColor(const TimelineSound& sound) {
    return sound.muted ? StripColors::mutedGrey() : StripColors::role(sound.role);
}

void paintSoundWave(QPainter& painter, const TimelineSound& sound, const AudioAnalysis* analysis,
                    const TimelineLayout& layout, double length) {
    const double origin = layout.xPosition(sound.offset);
    const double left = std::max(origin, layout.window.start);
    const double right = std::min(layout.window.end, layout.xPosition(sound.offset + length));
    const double W = std::max(right - left, 0.0);
    if (W <= 0) return;
    const QColor color = soundColor(sound);
    TimelineLevel level = sound.level;
    // Fades that together outlast the audible length are refitted, for example 3 s and 3 s in a 4
    // s sound.
    if (length >= 0 && length < level.fadeIn + level.fadeOut) level = fitFades(level, length);
    // Two points up to W 12000; beyond that the step grows, 3 at W 18000, so the loop stays near
    // 6000 samples.
    const double step = std::max(W / 6000, 2.0);
    const TimelineSpacing& spacing = *layout.spacing;
    const TimelineDraft& draft = *layout.draft;
    auto soundTime = [&](double X) {
        if (layout.count() == 0) return 0.0;
        const std::size_t i = layout.indexAt(X);
        // With a 200-point, 4 s cell at x 100 that starts at 10 s, and a sound offset of 9 s, X
        // 150 gives 1 + 10 - 9 = 2 s.
        const double t = layout.cutLength(i) * (X - spacing.origins[i]) / spacing.widths[i] + draft.starts[i] - sound.offset;
        return std::clamp(t, 0.0, std::max(length, 0.0));
    };
    const bool bars = analysis && !analysis->peaks.empty() && analysis->duration > 0;
    // Columns step × 0.68 wide, on whole device pixels so the gaps between them stay open.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    const double barPixels = std::max(1.0, std::floor(step * 0.68 * ratio));
    const double rate = bars ? double(analysis->peaks.size()) / analysis->duration : 0;
    QPainterPath envelope, columns;
    double lastColumn = 0;
    // Goes past W so the line reaches the right edge; its last point is held at W and the clip
    // trims the extra column.
    for (double t = 0; t <= W + step; t += step) {
        const double m = soundTime(left + t);
        const double m2 = soundTime(left + t + step);
        double gain = 1;
        if (level.fadeIn > 0) gain = std::min(gain, m / level.fadeIn);
        if (level.fadeOut > 0) gain = std::min(gain, (length - m) / level.fadeOut);
        gain *= level.volume;
        // Gain 1 lies at y 19 and gain 0 at y 38.
        const QPointF point(left + std::min(t, W), 38 - 19 * gain);
        if (t == 0) envelope.moveTo(point);
        else envelope.lineTo(point);
        if (bars) {
            const std::size_t count = analysis->peaks.size();
            // A negative time is raised to 0 before the unsigned cast, and lo stays below count,
            // so the loop below has at least one valid peak to read.
            const auto lo = std::min(count - 1, std::size_t(std::max(0.0, std::floor((m + sound.start) * rate))));
            const auto hi = std::min(count, std::size_t(std::max(0.0, std::ceil((sound.start + m2) * rate))));
            float p = 0;
            for (std::size_t k = lo; k < std::max(hi, lo + 1); ++k) p = std::max(p, analysis->peaks[k]);
            // The square root lifts quiet peaks: gain 1 and peak 0.25 give half 5, a column from y
            // 24 to 34. Silence keeps a one-point line.
            const double half = std::max(std::sqrt(std::max(gain, 0.0) * p) * 10, 0.5);
            const double x = std::floor((left + t + step / 2) * ratio - barPixels / 2) / ratio;
            columns.addRect(QRectF(x, 29 - half, barPixels / ratio, 2 * half));
        }
        lastColumn = t;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setClipRect(QRectF(left, 0, W, 42), Qt::IntersectClip);
    painter.setBrush(Qt::NoBrush);
    if (bars) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillPath(columns, StripColors::withAlpha(color, 0.94));
        painter.setRenderHint(QPainter::Antialiasing, true);
    }
    painter.setPen(QPen(StripColors::withAlpha(Qt::white, 0.55), 0.8));
    painter.drawPath(envelope);

    if (analysis && sound.role == TimelineRole::music && !analysis->hits.empty()) {
        const double from = soundTime(left) + sound.start;
        const double to = soundTime(left + lastColumn) + sound.start;
        const auto& hits = analysis->hits;
        // The binary search needs the hits in ascending order.
        auto it = std::lower_bound(hits.begin(), hits.end(), from);
        QPainterPath ticks;
        double lastTick = -10;
        for (; it != hits.end() && *it < to; ++it) {
            const double x = layout.xPosition(*it - sound.start + sound.offset);
            // Drops ticks closer than 5 points to the last one drawn; the start value of -10 lets
            // the first through.
            if (x - left < lastTick + 5) continue;
            ticks.moveTo(x, 35);
            ticks.lineTo(x, 41);
            lastTick = x - left;
        }
        painter.setPen(QPen(StripColors::withAlpha(Qt::white, 0.88), 1.3));
        painter.drawPath(ticks);
    }
    painter.restore();
}

}  // namespace kelmo
