/*
 * Turns the histogram's bin values into a closed outline and fills it with a horizontal white
 * gradient. New values only schedule a repaint; the outline is rebuilt from the stored values on
 * each paint.
 */
#include "viewer/views/HistogramView.h"

#include <QLinearGradient>
#include <QPainter>

#include "viewer/ViewerToolsState.h"

namespace kelmo {

QPainterPath histogramPath(const std::array<double, ExposureAnalysis::kBins>& values, QSizeF size) {
    const double w = size.width(), h = size.height();
    const double last = double(values.size() - 1);
    QPainterPath path;
    path.moveTo(0, h);
    // Bins are spread over size - 1 gaps so the last lands on the right edge: 96 bins over 100
    // points put bin i at i * 100 / 95. A value of 1 touches the top, 0 the bottom.
    for (std::size_t i = 0; i < values.size(); ++i) path.lineTo(double(i) * w / last, (1 - values[i]) * h);
    path.lineTo(w, h);
    path.closeSubpath();
    path.setFillRule(Qt::WindingFill);
    return path;
}

HistogramView::HistogramView(QWidget* parent) : QWidget(parent) {
    setFixedSize(kWidth, kHeight);
    setAttribute(Qt::WA_TranslucentBackground);
    setToolTip(QString::fromUtf8(kHistogramHelp));
    setAccessibleName(QStringLiteral("Luminance histogram"));
}

void HistogramView::setValues(const std::array<double, ExposureAnalysis::kBins>& values) {
    // Equal values return before update(), so repeated analyses with the same result cost no
    // repaint.
    if (values == values_) return;
    values_ = values;
    update();
}

void HistogramView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, width(), 0);
    fill.setColorAt(0, QColor(255, 255, 255, qRound(0.35 * 255)));
    fill.setColorAt(1, QColor(255, 255, 255, qRound(0.95 * 255)));
    painter.fillPath(histogramPath(values_, QSizeF(size())), fill);
}

}  // namespace kelmo
