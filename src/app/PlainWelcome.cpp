/*
 * Lays out the icon, name, description line and a row of four buttons over a painted gradient. The
 * constructor builds every widget once; after that setOpenSet alone switches between the two
 * states, by changing text, visibility and emphasis rather than rebuilding. Clicks are not handled
 * here: the buttons are reached through the header's accessors.
 */
#include "app/PlainWelcome.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/Appearance.h"
#include "app/Icons.h"
#include "app/LensButton.h"

namespace kelmo {

namespace {
// Gives the four buttons a shared font and height; callers vary the padding and may override the
// font afterwards.
LensButton* welcomeButton(const QString& title, const QString& symbol, int padding, QWidget* parent) {
    auto* button = new LensButton(title, parent);
    button->setSymbol(symbol);
    button->setFont(systemFont(15, QFont::Medium));
    button->setLabelFrame(padding, 50);
    return button;
}
}  // namespace

PlainWelcome::PlainWelcome(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(88, 40, 88, 40);
    layout->setSpacing(0);
    // This stretch and the equal one at the end share the spare height, which keeps the content
    // vertically centred.
    layout->addStretch(1);

    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    auto* icon = new QLabel(this);
    // The pixel ratio is passed so the icon stays sharp: at ratio 2 a 64-point icon is requested
    // with 128 pixels a side.
    icon->setPixmap(applicationIcon().pixmap(QSize(64, 64), devicePixelRatioF()));
    top->addWidget(icon);
    auto* name = new QLabel(QStringLiteral("Kelmo"), this);
    QFont nameFont = systemFont(44, QFont::DemiBold);
    nameFont.setLetterSpacing(QFont::AbsoluteSpacing, -1.4);
    name->setFont(nameFont);
    top->addWidget(name);
    top->addStretch(1);
    layout->addLayout(top);

    description_ = new QLabel(this);
    description_->setFont(systemFont(17));
    description_->setWordWrap(true);
    description_->setMaximumWidth(460);
    layout->addSpacing(17);
    layout->addWidget(description_);
    layout->addSpacing(28);

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    continue_ = welcomeButton(QStringLiteral("Continue"), QStringLiteral("arrow.right"), 19, this);
    // Replaces the medium weight from welcomeButton. Continue keeps this look for good, since
    // setOpenSet only shows or hides it.
    continue_->setFont(systemFont(15, QFont::DemiBold));
    continue_->setProminent(true);
    new_ = welcomeButton(QStringLiteral("New project"), QStringLiteral("plus"), 17, this);
    open_ = welcomeButton(QStringLiteral("Open project"), QStringLiteral("folder"), 17, this);
    add_ = welcomeButton(QStringLiteral("Add photos or clips"), QStringLiteral("plus"), 17, this);
    for (auto* button : {continue_, new_, open_, add_}) row->addWidget(button);
    row->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(1);
    // Must come last, because it uses the description and the buttons created above.
    setOpenSet(false, {});
}

void PlainWelcome::setOpenSet(bool hasContent, const QString& description) {
    description_->setText(hasContent ? description
                                     : QStringLiteral("Create a project folder or drop photos and clips here to start editing."));
    // A hidden button takes no room in the row, so New project moves to the left edge when nothing
    // is open.
    continue_->setVisible(hasContent);
    new_->setProminent(!hasContent);
    new_->setFont(systemFont(15, hasContent ? QFont::Medium : QFont::DemiBold));
}

void PlainWelcome::paintEvent(QPaintEvent*) {
    // The navy of the painted welcome, from under the toolbar down to the window's grey.
    QPainter painter(this);
    // Built from the current height on each paint, so the gradient spans the whole widget after a
    // resize.
    QLinearGradient ground(0, 0, 0, height());
    ground.setColorAt(0, welcomeNavy());
    ground.setColorAt(1, windowBottom());
    painter.fillRect(rect(), ground);
}

}  // namespace kelmo
