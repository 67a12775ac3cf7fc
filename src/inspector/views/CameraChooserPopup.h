#pragma once
// The camera conversion chooser: a frameless popup 350 points wide beside the panel's
// button. Header with "Remove", the detection row and note, the From and To profile
// menus, the conversion note, the LUT sources, the imported LUTs and the import
// toggle. Every text is derived from the studio's current shot on each refresh; the
// menus open inside the popup, and a choice leaves it open.
#include "ui/Popover.h"

class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;

namespace kelmo {

class CameraPanel;
class ElidedLabel;
class ElidedPicker;
class LensButton;

class CameraChooserPopup : public Popover {
    Q_OBJECT

public:
    static constexpr int kWidth = 350;

    explicit CameraChooserPopup(CameraPanel& panel, QWidget* parent = nullptr);

    // Brings every label, note and row in line with the studio and the panel.
    void refresh();

    QPushButton* removeButton() const { return remove_; }
    QPushButton* detectButton() const { return detect_; }
    QLabel* detectedLabel() const { return detected_; }
    QLabel* noteLabel() const { return note_; }
    QPushButton* recordedMenuButton() const { return recorded_; }
    QPushButton* outputMenuButton() const { return output_; }
    QLabel* toLabel() const { return to_; }
    QLabel* conversionNote() const { return conversion_; }
    QPushButton* importedButton() const { return imported_; }
    QCheckBox* autoToggle() const { return auto_; }
    // The menus as built for the current shot (rebuilt before each showing).
    QMenu* recordedMenu() const { return recordedMenu_; }
    QMenu* outputMenu() const { return outputMenu_; }
    void rebuildMenus();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void fillMenu(QMenu* menu, bool recorded);

    CameraPanel& panel_;
    QPushButton *remove_, *detect_, *recorded_, *output_, *imported_;
    ElidedPicker *recordedTitle_, *outputTitle_;
    LensButton *browse_, *choose_;
    QLabel *detected_, *note_, *to_, *conversion_;
    QCheckBox* auto_;
    QMenu *recordedMenu_, *outputMenu_, *importedMenu_;
};

}  // namespace kelmo
