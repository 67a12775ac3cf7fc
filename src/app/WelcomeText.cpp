/*
 * Measures and draws the welcome screen's text. The headline computes its lines from font metrics
 * both when asked for its size and when painting, so the two must use the same sums. The
 * description instead does its measuring once in lay(), which stores the wrapped lines or the
 * shortened title along with the size, and painting replays them. A non-empty paragraph selects
 * the wrapped form in both places.
 */
#include "app/WelcomeText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace kelmo {

QSize WelcomeHeadlineView::sizeHint() const {
        const QFontMetricsF a(firstFont_), b(secondFont_);
        const double width = std::max(a.horizontalAdvance(first_), b.horizontalAdvance(second_)) +
                             b.averageCharWidth() * 0.3;  // the italic's overhang
        // toSize() rounds to nearest and may drop a fraction of a pixel; the extra pixels keep the
        // text from being clipped.
        return QSizeF(width, a.height() + spacing_ + b.height()).toSize() + QSize(2, 1);
    }

void WelcomeHeadlineView::paintEvent(QPaintEvent*) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QFontMetricsF a(firstFont_), b(secondFont_);
        painter.setFont(firstFont_);
        painter.setPen(Qt::white);
        painter.drawText(QPointF(0, a.ascent()), first_);
        painter.setFont(secondFont_);
        painter.setPen(QColor::fromRgbF(1, 0.957f, 0.875f));
        // drawText takes a baseline, so the second line starts below the first one's full height
        // plus the spacing, then goes down by its own ascent.
        painter.drawText(QPointF(0, a.height() + spacing_ + b.ascent()), second_);
    }

void WelcomeDescription::paintEvent(QPaintEvent*) {
        QPainter painter(this);
        painter.setPen(Qt::white);
        if (!paragraph_.isEmpty()) {
            painter.setFont(font_);
            for (const auto& [line, y] : lines_) painter.drawText(QPointF(0, y), line);
            return;
        }
        QFont medium = font_;
        medium.setWeight(QFont::Medium);
        const QFontMetricsF m(medium);
        painter.setFont(medium);
        painter.drawText(QPointF(0, m.ascent()), shownTitle_);
        painter.setFont(font_);
        // The gap of 7 must match the one lay() reserves, or the count would run past the widget's
        // size.
        painter.drawText(QPointF(titleWidth_ + 7, m.ascent()), count_);
    }

void WelcomeDescription::lay() {
        lines_.clear();
        const QFontMetricsF m(font_);
        if (!paragraph_.isEmpty()) {
            QTextLayout layout(paragraph_, font_);
            layout.beginLayout();
            double y = 0, widest = 0;
            while (true) {
                QTextLine line = layout.createLine();
                if (!line.isValid()) break;
                line.setLineWidth(width_);
                // A wrapped line can end in the space it broke at; trimming keeps that out of the
                // measured width.
                const QString text = paragraph_.mid(line.textStart(), line.textLength()).trimmed();
                lines_.emplace_back(text, y + m.ascent());
                widest = std::max(widest, m.horizontalAdvance(text));
                y += m.height() + 4;
            }
            layout.endLayout();
            size_ = QSizeF(std::max(widest, width_), std::max(0.0, y - 4)).toSize() + QSize(1, 1);
        } else {
            QFont medium = font_;
            medium.setWeight(QFont::Medium);
            const QFontMetricsF t(medium);
            const double countWidth = m.horizontalAdvance(count_);
            // The count is never shortened; the title gets what is left. With a width of 300 and a
            // count of 60, that is 233.
            const double room = std::max(0.0, width_ - 7 - countWidth);
            shownTitle_ = t.elidedText(title_, Qt::ElideMiddle, room);
            titleWidth_ = t.horizontalAdvance(shownTitle_);
            size_ = QSizeF(titleWidth_ + 7 + countWidth, std::max(t.height(), m.height())).toSize() + QSize(1, 1);
        }
        updateGeometry();
        update();
    }

}  // namespace kelmo
