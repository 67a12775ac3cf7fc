/*
 * Keeps a button's title shortened to the width its style leaves for it. A new text and each
 * resize of the button both lead to the same fitting step, which starts from the full text, so the
 * title grows back when room returns.
 */
#include "ui/ElidedPicker.h"

#include <QEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

namespace kelmo {

ElidedPicker::ElidedPicker(QPushButton* button) : QObject(button), button_(button) { button->installEventFilter(this); }

void ElidedPicker::setText(const QString& text) {
    text_ = text;
    button_->setToolTip(text);
    fit();
}

bool ElidedPicker::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::Resize) fit();
    // Returning false lets the button handle the event itself.
    return false;
}

void ElidedPicker::fit() {
    QStyleOptionButton option;
    option.initFrom(button_);
    option.features |= QStyleOptionButton::HasMenu;
    QStyle* style = button_->style();
    const int room = style->subElementRect(QStyle::SE_PushButtonContents, &option, button_).width() -
                     style->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, button_);
    const QString shown = button_->fontMetrics().elidedText(text_, Qt::ElideMiddle, std::max(room, 0));
    // Setting a button's text asks for a new layout, so an equal title is skipped.
    if (button_->text() != shown) button_->setText(shown);
}

}  // namespace kelmo
