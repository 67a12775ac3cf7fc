#pragma once
// A long-edge control: a labelled row with the presets, "Full size" (not for Share
// MP4) and "Custom…", and while custom is chosen a 64-wide field for the edge and
// "px". The field's text is not checked here: the sheets judge it. The compact form
// reads "Long edge", for the timeline's export sheet.
#include <QWidget>

#include "delivery/ExportRequest.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace kelmo {

// The picker's entries, in order: (text, tag).
std::vector<std::pair<std::string, int>> sizePickerEntries(bool isVideo, bool isMP4);

class SizePicker : public QWidget {
    Q_OBJECT

public:
    static constexpr int kPickerWidth = 159, kCustomPickerWidth = 100, kFieldWidth = 64;

    SizePicker(bool isVideo, bool compact, QWidget* parent = nullptr);

    // Shows the choice; `isMP4` picks the clip presets of Share MP4.
    void setChoice(const SizeChoice& choice, bool isMP4 = false);
    const SizeChoice& choice() const { return choice_; }
    QComboBox* picker() const { return picker_; }
    QLineEdit* field() const { return field_; }
    QLabel* label() const { return label_; }

signals:
    void choiceChanged(const kelmo::SizeChoice& choice);

private:
    void layOut();

    bool isVideo_;
    bool isMP4_ = false;
    SizeChoice choice_;
    QLabel* label_;
    QComboBox* picker_;
    QLineEdit* field_;
    QLabel* px_;
};

}  // namespace kelmo
