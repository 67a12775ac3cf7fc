#pragma once
// The "Crop & masks" sheet: the header, the editor (the preview column with the
// canvas, the time scrubber and the status row; the side panel with the Tool switch
// over the crop or mask panel) or the "The shot changed" screen, and the bottom bar
// with Cancel and Apply. It owns the editor model for the sheet's life and shows its
// state; every control writes the model's draft. Escape and the close button run
// Cancel, which asks first when something would be lost; Return runs Apply while it
// is enabled. Closing in any way stops the preview and any tracking run.
#include <QWidget>

#include <functional>
#include <vector>

#include "framing/FramingSheetRules.h"
#include "framing/views/FramingStudio.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QMessageBox;
class QProgressBar;
class QSlider;
class QStackedWidget;

namespace kelmo {

class ElidedLabel;
class FramingCanvas;
class LensButton;
class SheetRegistry;

// A label and value text over a slider whose ticks count steps; what it writes passes
// through the snapping rule. The label is the slider's accessible name, the value
// text its description.
class FramingSliderRow : public QWidget {
    Q_OBJECT

public:
    FramingSliderRow(const SliderSpec& spec, std::function<void(double)> write, QWidget* parent = nullptr);
    void setValue(double value);
    QSlider& slider() const { return *slider_; }
    QString valueText() const;
    // Moves the slider to a raw value, as a drag to that point would.
    void drag(double raw);

private:
    SliderSpec spec_;
    std::function<void(double)> write_;
    QLabel* value_;
    QSlider* slider_;
    bool setting_ = false;
};

class FramingSheet : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMinimumWidth = 792, kMinimumHeight = 536;
    static constexpr int kIdealWidth = 906, kIdealHeight = 604;
    static constexpr int kSidePanelWidth = 260;

    FramingSheet(Studio& studio, QDialog& sheet, bool masksMode, FramingStudio::Options options);
    ~FramingSheet() override;

    FramingStudio& model() const { return *model_; }

    // The actions, for the keys and for tests.
    void cancel();
    void apply();
    void setTool(bool masks);
    void selectMask(std::int64_t index);
    void addMask();
    void deleteMask();

    // Whether the body shows the editor (else the stale-shot screen).
    bool showsEditor() const;

    // The parts, for tests.
    FramingCanvas& canvas() const { return *canvas_; }
    LensButton& applyButton() const { return *apply_; }
    LensButton& cancelButton() const { return *cancel_; }
    QMessageBox* confirmation() const { return confirm_; }
    QMessageBox* trackingAlert() const { return alert_; }
    QComboBox& aspectMenu() const { return *aspect_; }
    FramingSliderRow& slider(const SliderSpec& spec) const;
    LensButton& centerButton() const { return *center_; }
    LensButton& resetButton() const { return *reset_; }
    QLabel& cropSizeLabel() const { return *cropSize_; }
    QComboBox& maskPicker() const { return *maskPicker_; }
    LensButton& addMaskButton() const { return *addMask_; }
    LensButton& deleteMaskButton() const { return *deleteMask_; }
    LensButton& trackButton() const { return *track_; }
    LensButton& removeTrackButton() const { return *removeTrack_; }
    LensButton& stopButton() const { return *stop_; }
    QLabel& trackStatusLabel() const { return *trackStatus_; }
    QLabel& hintLabel() const { return *hint_; }
    QLabel& progressLabel() const { return *progressText_; }
    QLabel& bottomHint() const { return *bottomHint_; }
    QWidget& scrubberRow() const { return *scrubber_; }
    QSlider& timeSlider() const { return *timeSlider_; }
    QLabel& timeLabel() const { return *timeText_; }
    QLabel& endLabel() const { return *endText_; }
    QWidget& sidePanel() const { return *side_; }
    QWidget& maskControls() const { return *maskControls_; }
    QAbstractButton& toolButton(bool masks) const { return masks ? *masksTool_ : *cropTool_; }

    // Reads everything it shows again.
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildEditor();
    QWidget* buildCropPanel();
    QWidget* buildMaskPanel();
    QWidget* buildBottomBar();
    void editSelectedMask(const std::function<void(LocalMask&)>& change);
    void showAlert();
    void close(bool accepted);
    Scrubber scrubber() const;

    Studio& studio_;
    QDialog& sheet_;
    std::unique_ptr<FramingStudio> model_;
    bool closed_ = false;
    std::int64_t shownSelection_ = -1;

    QLabel* icon_;
    ElidedLabel* name_;
    QLabel* version_;
    QStackedWidget* body_;
    FramingCanvas* canvas_;
    QWidget* scrubber_;
    QLabel* timeText_;
    QSlider* timeSlider_;
    QLabel* endText_;
    QWidget* progressRow_;
    QProgressBar* progress_;
    QLabel* progressText_;
    LensButton* stop_;
    QWidget* idleRow_;
    QLabel* hint_;
    QCheckBox* guides_;
    QWidget* side_;
    QAbstractButton* cropTool_;
    QAbstractButton* masksTool_;
    QStackedWidget* panels_;
    QComboBox* aspect_;
    std::vector<FramingSliderRow*> sliders_;
    LensButton* center_;
    LensButton* reset_;
    QLabel* cropSize_;
    QComboBox* maskPicker_;
    LensButton* addMask_;
    LensButton* deleteMask_;
    QLabel* maskExplanation_;
    QWidget* maskControls_;
    QWidget* trackingRow_;
    LensButton* track_;
    LensButton* removeTrack_;
    QWidget* trackStatusRow_;
    QLabel* trackStatusIcon_;
    QLabel* trackStatus_;
    QCheckBox* inverted_;
    QLabel* bottomHint_;
    LensButton* cancel_;
    LensButton* apply_;
    QMessageBox* confirm_ = nullptr;
    QMessageBox* alert_ = nullptr;
};

// Registers the sheet for the crop and the masks gradings, with the real tracker.
void registerFramingSheets(SheetRegistry& host);

}  // namespace kelmo
