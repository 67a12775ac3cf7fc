/*
 * Paints the layers that lie over the main window's content, each a plain widget that draws itself
 * in paintEvent. Texts come from outside: the activity panel resizes itself to its text, while the
 * status message computes a capsule within whatever size it was given. None of these widgets
 * shows, hides or positions itself here.
 */
#include "app/DeskOverlays.h"

#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "ui/Appearance.h"
#include "ui/Spinner.h"

namespace kelmo {

DimLayer::DimLayer(QWidget* parent) : QWidget(parent) {}

void DimLayer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // An alpha of 133 out of 255 is an opacity of about 0.52.
    painter.fillRect(rect(), QColor(0, 0, 0, 133));
}

ActivityPanel::ActivityPanel(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    layout->addWidget(new Spinner(32, this));
    label_ = new QLabel(this);
    layout->addWidget(label_);
}

void ActivityPanel::setText(const QString& text) {
    label_->setText(text);
    // The top left corner stays where it is, so a centred panel has to be placed again after its
    // text changes.
    adjustSize();
}

QString ActivityPanel::text() const { return label_->text(); }

void ActivityPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintGlass(painter, QRectF(rect()), 16);
}

StatusMessage::StatusMessage(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFont(textFont(TextStyle::headline));
}

void StatusMessage::setText(const QString& text) {
    text_ = text;
    update();
}

QRect StatusMessage::capsule() const {
    // Glyph advances are fractional: the capsule is rounded up so the text never elides
    // when it has the room.
    const QFontMetricsF metrics(font());
    // The 36 is 18 of padding at each side, and the 40 keeps 20 free at either edge. In a widget
    // 800 wide, an advance of 200.3 becomes 202 and the capsule 238, starting at x 281. In a
    // widget narrower than 40 the width stops at 0.
    const int advance = int(std::ceil(metrics.horizontalAdvance(text_))) + 1;
    const int width = std::min(advance + 36, std::max(0, this->width() - 40));
    const int height = int(std::ceil(metrics.height())) + 22;
    return QRect((this->width() - width) / 2, this->height() - 168 - height, width, height);
}

void StatusMessage::paintEvent(QPaintEvent*) {
    if (text_.isEmpty()) return;
    QPainter painter(this);
    const QRect pill = capsule();
    paintGlass(painter, QRectF(pill), pill.height() / 2.0);
    painter.setPen(palette().color(QPalette::WindowText));
    const QString shown = fontMetrics().elidedText(text_, Qt::ElideMiddle, pill.width() - 36);
    painter.drawText(pill, Qt::AlignCenter, shown);
}

DropHighlight::DropHighlight(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

void DropHighlight::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(9, 9, -9, -9);
    QPainterPath shape;
    shape.addRoundedRect(area, 23, 23);
    QColor fill = lensCyan();
    fill.setAlphaF(0.1f);
    painter.fillPath(shape, fill);
    QPen dash(lensCyan(), 2);
    dash.setDashPattern({4, 4});  // in pen widths: 8-point dashes, 8-point gaps
    painter.setPen(dash);
    // The pen is 2 wide and straddles its path, so the outline moves in by 1 and its radius drops
    // from 23 to 22 to stay inside the fill.
    painter.drawRoundedRect(area.adjusted(1, 1, -1, -1), 22, 22);
}

}  // namespace kelmo
