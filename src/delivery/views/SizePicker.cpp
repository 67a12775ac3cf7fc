/*
 * Keeps one SizeChoice in step with a combo box and a text field. User edits change the stored
 * choice and are announced with choiceChanged, while setChoice moves a choice the other way, into
 * the widgets, without announcing it. Both ways end in layOut when the tag may have changed, since
 * the tag decides whether the field is shown.
 */
#include "delivery/views/SizePicker.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

#include "ui/Appearance.h"
#include "delivery/DeliverySheetModel.h"

namespace kelmo {

// The int is stored as the combo box item's data and comes back as SizeChoice::tag, so a preset's
// tag is its edge in pixels. A video that is not MP4 gets "Full size", the MOV presets and
// "Custom…"; an MP4 has no "Full size".
std::vector<std::pair<std::string, int>> sizePickerEntries(bool isVideo, bool isMP4) {
    std::vector<std::pair<std::string, int>> entries;
    if (!isMP4) entries.emplace_back("Full size", SizeChoice::kFullSize);
    auto add = [&](const auto& presets) {
        for (int edge : presets) entries.emplace_back(std::to_string(edge) + " px", edge);
    };
    if (!isVideo)
        add(photoPresets());
    else if (isMP4)
        add(mp4Presets());
    else
        add(movPresets());
    entries.emplace_back("Custom\u2026", SizeChoice::kCustom);
    return entries;
}

SizePicker::SizePicker(bool isVideo, bool compact, QWidget* parent)
    : QWidget(parent),
      isVideo_(isVideo),
      label_(new QLabel(QString::fromStdString(DeliverySheetModel::sizeLabel(isVideo, compact)), this)),
      picker_(new QComboBox(this)),
      field_(new QLineEdit(this)),
      px_(new QLabel(QStringLiteral("px"), this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(label_);
    row->addStretch(1);
    auto* content = new QHBoxLayout;
    content->setSpacing(6);
    content->addWidget(picker_);
    content->addWidget(field_);
    content->addWidget(px_);
    row->addLayout(content);
    picker_->setAccessibleName(label_->text());
    field_->setAccessibleName(label_->text());
    field_->setFixedWidth(kFieldWidth);
    field_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette secondary = px_->palette();
    secondary.setColor(QPalette::WindowText, secondaryText());
    px_->setPalette(secondary);

    // activated fires for user picks only, so filling the box in code cannot loop back here.
    // layOut runs before setFocus because a hidden field cannot take the focus.
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        choice_.tag = picker_->itemData(index).toInt();
        layOut();
        if (choice_.tag == SizeChoice::kCustom) field_->setFocus();
        emit choiceChanged(choice_);
    });
    // textEdited, unlike textChanged, ignores setText, so setChoice does not trigger it.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) {
        choice_.customText = text.toStdString();
        emit choiceChanged(choice_);
    });
    // The box is still empty here, which makes setChoice fill it even though isMP4 has not
    // changed.
    setChoice(choice_);
}

void SizePicker::setChoice(const SizeChoice& choice, bool isMP4) {
    const bool entriesChanged = isMP4 != isMP4_ || picker_->count() == 0;
    choice_ = choice;
    isMP4_ = isMP4;
    const QSignalBlocker blockPicker(picker_);
    if (entriesChanged) {
        picker_->clear();
        for (const auto& [text, tag] : sizePickerEntries(isVideo_, isMP4_))
            picker_->addItem(QString::fromStdString(text), tag);
    }
    // A tag that is not among the entries gives -1 and an empty box; choice_ keeps the tag.
    picker_->setCurrentIndex(picker_->findData(choice_.tag));
    const QString text = QString::fromStdString(choice_.customText);
    // setText moves the cursor to the end, so equal text is left alone in case a choice is set
    // again while the user types.
    if (field_->text() != text) field_->setText(text);
    field_->setToolTip(QString::fromStdString(DeliverySheetModel::customHelp(isMP4_)));
    layOut();
}

void SizePicker::layOut() {
    const bool custom = choice_.tag == SizeChoice::kCustom;
    picker_->setFixedWidth(custom ? kCustomPickerWidth : kPickerWidth);
    field_->setVisible(custom);
    px_->setVisible(custom);
}

}  // namespace kelmo
