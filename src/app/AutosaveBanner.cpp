/*
 * Lays out a warning row in the constructor and paints a translucent band behind it. The reason
 * label's text is the only store of the reason: setReason writes it and reason() reads it back. Qt
 * parenting makes the banner delete its children.
 */
#include "app/AutosaveBanner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "ui/Appearance.h"
#include "ui/Icons.h"

namespace kelmo {

AutosaveBanner::AutosaveBanner(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(22, 8, 22, 8);
    layout->setSpacing(10);
    auto* symbol = new QLabel(this);
    symbol->setPixmap(symbolPixmap(QStringLiteral("exclamationmark.triangle.fill"), QSize(18, 18), warningOrange(),
                                   devicePixelRatioF()));
    layout->addWidget(symbol);
    auto* title = new QLabel(QStringLiteral("Autosave paused"), this);
    title->setFont(textFont(TextStyle::body, QFont::DemiBold));
    layout->addWidget(title);
    reason_ = new QLabel(this);
    reason_->setWordWrap(true);
    QPalette secondary = reason_->palette();
    secondary.setColor(QPalette::WindowText, secondaryText());
    reason_->setPalette(secondary);
    // Measured once from the label's current font: a line spacing of 17 gives 17 × 2 + 2 = 36
    // pixels.
    reason_->setMaximumHeight(reason_->fontMetrics().lineSpacing() * 2 + 2);
    // Only the reason stretches, which keeps the button at the right edge.
    layout->addWidget(reason_, 1);
    saveCopy_ = new QPushButton(QStringLiteral("Save a Copy…"), this);
    // A click leaves keyboard focus where it was.
    saveCopy_->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(saveCopy_);
}

void AutosaveBanner::setReason(const QString& reason) {
    reason_->setText(reason);
    reason_->setToolTip(reason);
}

QString AutosaveBanner::reason() const { return reason_->text(); }

void AutosaveBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor tint = warningOrange();
    tint.setAlpha(28);
    painter.fillRect(rect(), tint);
    painter.fillRect(QRect(0, height() - 1, width(), 1), QColor(255, 255, 255, 30));
}

}  // namespace kelmo
