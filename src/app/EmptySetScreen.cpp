/*
 * Lays out a centred column for a project without shots and lets the owner fill in its title and
 * path. The two buttons are not connected here: the owner reaches them through addButton and
 * revealButton and attaches the actions. The title is also marked as a heading for screen readers,
 * through an accessibility factory shared by the whole process.
 */
#include "app/EmptySetScreen.h"

#include <QAccessibleWidget>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/Appearance.h"
#include "ui/ElidedLabel.h"
#include "ui/Icons.h"
#include "ui/LensButton.h"

namespace kelmo {

namespace {

// Widgets marked as headings are announced with the heading role (and their name).
QAccessibleInterface* headingInterface(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    // Null means that this factory declines the object, and Qt goes on to its other factories. The
    // property keeps all unmarked widgets out of it.
    if (!widget || !widget->property("accessibleHeading").toBool()) return nullptr;
    return new QAccessibleWidget(widget, QAccessible::Heading);
}

}  // namespace

EmptySetScreen::EmptySetScreen(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->setSpacing(16);
    layout->addStretch(1);

    auto* symbol = new QLabel(this);
    symbol->setPixmap(symbolPixmap(QStringLiteral("folder"), QSize(56, 56), lensCyan(), devicePixelRatioF()));
    symbol->setAlignment(Qt::AlignCenter);
    layout->addWidget(symbol);

    title_ = new ElidedLabel(Qt::ElideMiddle, this);
    title_->setFont(textFont(TextStyle::largeTitle, QFont::Medium));
    title_->setAlignment(Qt::AlignCenter);
    // The static's initializer runs once, for the first screen made, so further screens do not
    // install the factory again. The comma expression only supplies a value to store.
    static const bool headings = (QAccessible::installFactory(headingInterface), true);
    (void)headings;
    // Qt caches an object's accessible interface once it has been asked for, so the mark has to be
    // set before the first query.
    title_->setProperty("accessibleHeading", true);
    layout->addWidget(title_);

    auto* invitation = new QLabel(QStringLiteral("Drop photos, videos or a folder here. Originals stay in place."), this);
    invitation->setFont(textFont(TextStyle::title3));
    invitation->setAlignment(Qt::AlignCenter);
    QPalette secondary = invitation->palette();
    secondary.setColor(QPalette::WindowText, secondaryText());
    invitation->setPalette(secondary);
    layout->addWidget(invitation);

    layout->addSpacing(6);
    add_ = new LensButton(QStringLiteral("Add photos or clips"), this);
    add_->setSymbol(QStringLiteral("plus"));
    add_->setFont(systemFont(15, QFont::DemiBold));
    add_->setProminent(true);
    add_->setLabelFrame(18, 46);
    layout->addWidget(add_, 0, Qt::AlignHCenter);

    reveal_ = new QPushButton(QStringLiteral("Show in Files"), this);
    reveal_->setFlat(true);
    reveal_->setCursor(Qt::PointingHandCursor);
    reveal_->setFocusPolicy(Qt::NoFocus);
    QPalette link = reveal_->palette();
    link.setColor(QPalette::ButtonText, lensCyan());
    reveal_->setPalette(link);
    layout->addWidget(reveal_, 0, Qt::AlignHCenter);
    // Together with the stretch at the top, this centres the column vertically.
    layout->addStretch(1);
}

void EmptySetScreen::setTitle(const QString& title) {
    title_->setText(title);
    title_->setAccessibleName(title);  // the whole title, also when it is shortened on screen
}

QString EmptySetScreen::title() const { return title_->text(); }

void EmptySetScreen::setProjectPath(const QString& path) {
    // A hidden link takes no room in the layout, so the column centres again without it.
    reveal_->setVisible(!path.isEmpty());
    reveal_->setToolTip(path);
}

}  // namespace kelmo
