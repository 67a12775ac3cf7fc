/*
 * Builds a row of exclusive push buttons in which a button's place, its group id and the index
 * sent with picked are the same number. setOptions has to create the buttons before setCurrent can
 * find one.
 */
#include "delivery/views/Segmented.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

#include "ui/SegmentStyle.h"

namespace kelmo {

Segmented::Segmented(QWidget* parent) : QWidget(parent), group_(new QButtonGroup(this)), row_(new QHBoxLayout(this)) {
    group_->setExclusive(true);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(0);
    connect(group_, &QButtonGroup::idClicked, this, &Segmented::picked);
}

void Segmented::setOptions(const QStringList& labels) {
    // Deleting a button also takes it out of the layout, so the new ones start at the left.
    for (QWidget* button : buttons_) {
        group_->removeButton(static_cast<QPushButton*>(button));
        delete button;
    }
    buttons_.clear();
    for (qsizetype i = 0; i < labels.size(); ++i) {
        auto* button = new QPushButton(labels[i], this);
        button->setFocusPolicy(Qt::TabFocus);
        styleSegment(*button, int(i), int(labels.size()));
        group_->addButton(button, int(i));
        row_->addWidget(button);
        buttons_.push_back(button);
    }
}

void Segmented::setCurrent(int index) {
    // An index without a button is ignored. idClicked answers clicks only, so picked stays silent
    // here.
    if (QAbstractButton* button = group_->button(index)) button->setChecked(true);
}

// Gives -1 while nothing is checked.
int Segmented::current() const { return group_->checkedId(); }

QStringList Segmented::labels() const {
    QStringList texts;
    for (QWidget* button : buttons_) texts << static_cast<QPushButton*>(button)->text();
    return texts;
}

}  // namespace kelmo
