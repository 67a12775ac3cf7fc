/*
 * Chooses its text again at each paint from the stored candidates and the current contents width,
 * so a resize needs no bookkeeping. The setters only store their value and ask for a repaint.
 */
#include "timeline/editor/views/FirstFitLabel.h"

#include <QPainter>

namespace kelmo {

FirstFitLabel::FirstFitLabel(QWidget* parent) : QWidget(parent), color_(palette().color(QPalette::WindowText)) {
    // Ignored makes the layout disregard the hinted width, so a long first candidate cannot push
    // the neighbours aside.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void FirstFitLabel::setCandidates(const QStringList& candidates) {
    if (candidates == candidates_) return;
    candidates_ = candidates;
    update();  // its width is what the row leaves it, so the row need not lay out again
}

void FirstFitLabel::setColor(const QColor& color) {
    color_ = color;
    update();
}

// The order decides, not the length: with texts 120, 80 and 40 px wide and a width of 90, the
// second is returned.
QString FirstFitLabel::firstFit(const QStringList& candidates, const QFontMetrics& metrics, int width) {
    for (const QString& text : candidates)
        if (metrics.horizontalAdvance(text) <= width) return text;
    return {};
}

QString FirstFitLabel::shownText() const { return firstFit(candidates_, fontMetrics(), contentsRect().width()); }

QSize FirstFitLabel::sizeHint() const {
    const int width = candidates_.isEmpty() ? 0 : fontMetrics().horizontalAdvance(candidates_.front());
    return {width, fontMetrics().height()};
}

QSize FirstFitLabel::minimumSizeHint() const { return {0, fontMetrics().height()}; }

void FirstFitLabel::paintEvent(QPaintEvent*) {
    const QString text = shownText();
    if (text.isEmpty()) return;
    QPainter p(this);
    p.setPen(color_);
    p.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

}  // namespace kelmo
