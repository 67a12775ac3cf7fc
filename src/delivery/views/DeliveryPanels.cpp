/*
 * Builds the small widgets of the export views from plain Qt parts. The functions that make a
 * widget place it under the parent they are given, so Qt's ownership frees it and callers only
 * keep pointers for later updates.
 */
#include "delivery/views/DeliveryPanels.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "ui/Appearance.h"

namespace kelmo {

RoundedPanel::RoundedPanel(QColor fill, qreal radius, QWidget* parent) : QWidget(parent), fill_(fill), radius_(radius) {}

void RoundedPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius_, radius_);
    painter.fillPath(path, fill_);
}

QWidget* exportRow(const QString& label, QWidget* content, QWidget* parent, QLabel** labelOut) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* name = new QLabel(label, row);
    layout->addWidget(name);
    layout->addSpacing(4);
    layout->addStretch(1);
    // Content may arrive without a parent, as the sheet's combo box does; from here the row owns
    // it.
    content->setParent(row);
    layout->addWidget(content);
    if (labelOut) *labelOut = name;
    return row;
}

QWidget* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: rgba(255,255,255,30);"));
    return line;
}

QPushButton* plainButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    // Inside a dialog Qt makes push buttons auto-default, so Return would press one of them. Both
    // flags are turned off to leave that key to the dialog's own handling.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

void makeSecondary(QWidget* label) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, secondaryText());
    palette.setColor(QPalette::Text, secondaryText());
    label->setPalette(palette);
}

}  // namespace kelmo
