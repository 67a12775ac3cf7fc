#pragma once
// The right-hand panel of the grading desk: the grading entries and tools, a place
// for the camera section of a clip, the looks with their strength, the seven
// adjustment sliders and, under a divider at the foot, the matching rows. It keeps
// no document state: every change of the studio recomputes the panel's record once,
// on the next turn of the event loop, and the sections are shown, hidden and updated
// in place from it. Edits reach the document only through the studio; the sheets
// open through the five actions the desk hands in.
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

#include "inspector/InspectorPanel.h"

class QLabel;
class QMenu;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace kelmo {

class AdjustmentRow;
class ElidedLabel;
class LensButton;
class LookGrid;
class PanelButton;
class Spinner;
class Studio;

struct InspectorActions {
    std::function<void()> openVisualGrade, openGradeShoot, openCrop, openMasks, openDenoise;
};

class Inspector : public QWidget {
    Q_OBJECT

public:
    Inspector(Studio& studio, InspectorActions actions, QWidget* parent = nullptr);

    // The camera section of a clip, shown after the tool row while the current shot
    // is a clip; the inspector takes ownership.
    void setCameraSection(QWidget* section);
    QWidget* cameraSlot() const { return cameraSlot_; }

    // Reads the studio now (the panel does it by itself on the next turn after a change).
    void refresh();
    const InspectorPanel& shown() const { return panel_; }

    // The parts, for the window's tests.
    LensButton* visualGradeButton() const { return visualGrade_; }
    LensButton* gradeShootButton() const { return gradeShoot_; }
    PanelButton* toolButton(std::size_t index) const { return tools_[index]; }
    PanelButton* browseButton() const { return browse_; }
    PanelButton* lutButton() const { return lutButton_; }
    QMenu* lutMenu() const { return lutMenu_; }
    QToolButton* builtInSegment() const { return builtIn_; }
    QToolButton* importedSegment() const { return imported_; }
    QWidget* picker() const { return picker_; }
    LookGrid* lookGrid() const { return grid_; }
    QWidget* inputLUTRow() const { return inputRow_; }
    ElidedLabel* inputLUTName() const { return inputName_; }
    PanelButton* removeInputLUTButton() const { return removeInput_; }
    AdjustmentRow* strengthRow() const { return strength_; }
    AdjustmentRow* adjustmentRow(std::size_t index) const { return rows_[index]; }
    PanelButton* autoButton() const { return auto_; }
    PanelButton* resetButton() const { return reset_; }
    QWidget* statusRow() const { return status_; }
    QLabel* statusText() const { return statusText_; }
    ElidedLabel* referenceName() const { return reference_; }
    QLabel* targetCount() const { return targets_; }
    QWidget* matchRow() const { return matchRow_; }
    LensButton* matchButton() const { return match_; }
    PanelButton* matchChoicesButton() const { return choices_; }
    QMenu* matchMenu() const { return matchMenu_; }
    QWidget* scrollContent() const { return content_; }

    // Fills the LUT menu as it opens.
    void rebuildLUTMenu();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void build();
    QWidget* buildGradingRow();
    QWidget* buildToolRow();
    QWidget* buildLooksHeader();
    QWidget* buildPicker();
    QWidget* buildInputRow();
    QWidget* buildAdjustHeader();
    QWidget* buildMatchRows(QVBoxLayout* column);
    void scheduleRefresh();

    Studio& studio_;
    InspectorActions actions_;
    InspectorPanel panel_;
    bool refreshPending_ = false;
    // What the widgets last showed, so that a refresh repaints only what changed.
    bool tilesChanged_ = true;
    std::optional<Grade> shownGrade_;

    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    LensButton *visualGrade_ = nullptr, *gradeShoot_ = nullptr;
    QWidget* toolRow_ = nullptr;
    std::array<PanelButton*, 3> tools_{};
    QWidget* cameraSlot_ = nullptr;
    PanelButton *browse_ = nullptr, *lutButton_ = nullptr;
    QMenu* lutMenu_ = nullptr;
    QWidget* picker_ = nullptr;
    QToolButton *builtIn_ = nullptr, *imported_ = nullptr;
    LookGrid* grid_ = nullptr;
    QWidget* inputRow_ = nullptr;
    ElidedLabel* inputName_ = nullptr;
    PanelButton* removeInput_ = nullptr;
    AdjustmentRow* strength_ = nullptr;
    std::array<AdjustmentRow*, 7> rows_{};
    PanelButton *auto_ = nullptr, *reset_ = nullptr;
    QWidget* status_ = nullptr;
    Spinner* spinner_ = nullptr;
    QLabel* star_ = nullptr;
    QLabel* statusText_ = nullptr;
    ElidedLabel* reference_ = nullptr;
    QLabel* targets_ = nullptr;
    QWidget* matchRow_ = nullptr;
    LensButton* match_ = nullptr;
    PanelButton* choices_ = nullptr;
    QMenu* matchMenu_ = nullptr;
};

}  // namespace kelmo
