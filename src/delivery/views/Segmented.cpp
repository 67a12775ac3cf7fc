#include "delivery/views/Segmented.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

#include "viewer/views/ViewerAccent.h"

namespace kelmo {

Segmented::Segmented(QWidget* parent) : QWidget(parent), group_(new QButtonGroup(this)), row_(new QHBoxLayout(this)) {
    group_->setExclusive(true);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(0);
    connect(group_, &QButtonGroup::idClicked, this, &Segmented::picked);
}

void Segmented::setOptions(const QStringList& labels) {
    for (QWidget* button : buttons_) {
        group_->removeButton(static_cast<QPushButton*>(button));
        delete button;
    }
    buttons_.clear();
    const QString accent = accentColor().name();
    for (qsizetype i = 0; i < labels.size(); ++i) {
        auto* button = new QPushButton(labels[i], this);
        button->setCheckable(true);
        button->setFocusPolicy(Qt::TabFocus);
        // Joined segments: only the outer ends are rounded.
        const QString left = i == 0 ? QStringLiteral("6px") : QStringLiteral("0px");
        const QString right = i + 1 == labels.size() ? QStringLiteral("6px") : QStringLiteral("0px");
        button->setStyleSheet(
            QStringLiteral("QPushButton { padding: 4px 12px; border: 1px solid rgba(255,255,255,46);"
                           " border-top-left-radius: %1; border-bottom-left-radius: %1;"
                           " border-top-right-radius: %2; border-bottom-right-radius: %2;"
                           " background: rgba(255,255,255,16); color: white; }"
                           "QPushButton:checked { background: %3; }")
                .arg(left, right, accent));
        group_->addButton(button, int(i));
        row_->addWidget(button);
        buttons_.push_back(button);
    }
}

void Segmented::setCurrent(int index) {
    if (QAbstractButton* button = group_->button(index)) button->setChecked(true);
}

int Segmented::current() const { return group_->checkedId(); }

QStringList Segmented::labels() const {
    QStringList texts;
    for (QWidget* button : buttons_) texts << static_cast<QPushButton*>(button)->text();
    return texts;
}

}  // namespace kelmo
