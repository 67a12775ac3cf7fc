/*
 * Creates the inspector's note labels and small icon buttons with one shared look.
 */
#include "timeline/strip/views/InspectorWidgets.h"

#include <QFrame>
#include <QLabel>

#include "ui/Appearance.h"
#include "ui/Icons.h"
#include "delivery/views/DeliveryPanels.h"

namespace kelmo {

QLabel* secondaryNote(const QString& text, QWidget* parent, bool wrap) {
    auto* label = new QLabel(text, parent);
    makeSecondary(label);
    label->setWordWrap(wrap);
    return label;
}

// Sets icon, tooltip and accessible name together, so a button whose symbol changes does not keep
// the old one's words.
void setSymbol(QPushButton* button, const QString& symbol, const QString& words) {
    button->setIcon(symbolIcon(symbol));
    button->setToolTip(words);
    button->setAccessibleName(words);
}

QPushButton* symbolButton(const QString& symbol, const QString& words, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setFlat(true);
    button->setIconSize(QSize(16, 16));
    button->setFixedSize(28, 24);
    // The button has no text, so these words are its name.
    setSymbol(button, symbol, words);
    return button;
}


}  // namespace kelmo
