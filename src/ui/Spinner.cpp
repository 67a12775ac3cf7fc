/*
 * Draws a ring of fading ticks and turns it with a timer that runs between the show and hide
 * events, so a hidden spinner asks for no repaints. The drawing is a free function that depends
 * only on its arguments, and the widget just passes it the current step.
 */
#include "ui/Spinner.h"

#include <QPainter>

namespace kelmo {

namespace {
constexpr int kTicks = kSpinnerSteps;
}

Spinner::Spinner(int side, QWidget* parent) : QWidget(parent), side_(side) {
    setFixedSize(side, side);
    // Whole-number division gives 83 ms a step, so a full turn takes about one second.
    timer_.setInterval(1000 / kTicks);
    connect(&timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % kTicks;
        update();
    });
}

void Spinner::showEvent(QShowEvent*) { timer_.start(); }
void Spinner::hideEvent(QHideEvent*) { timer_.stop(); }

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintSpinner(painter, QPointF(width() / 2.0, height() / 2.0), side_, step_);
}

void paintSpinner(QPainter& painter, QPointF centre, qreal side, int step) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(centre);
    const qreal outer = side / 2.0, inner = outer * 0.5, thickness = std::max(1.5, side / 11.0);
    for (int i = 0; i < kTicks; ++i) {
        // The tick at the current step is brightest; the ones behind it fade.
        const int age = (step - i + kTicks) % kTicks;
        QColor tick(235, 235, 240);
        // Age runs from 0 to 11, so opacity falls evenly from 1.0 to 0.25: at step 2, tick 2 has
        // age 0 and tick 3 has age 11.
        tick.setAlphaF(float(1.0 - 0.75 * age / (kTicks - 1)));
        painter.setPen(QPen(tick, thickness, Qt::SolidLine, Qt::RoundCap));
        painter.save();
        painter.rotate(360.0 * i / kTicks);
        // The round cap reaches half the thickness past the line's end, so the line stops that
        // much short to stay within the diameter.
        painter.drawLine(QPointF(0, -inner), QPointF(0, -outer + thickness / 2));
        painter.restore();
    }
    painter.restore();
}

}  // namespace kelmo
