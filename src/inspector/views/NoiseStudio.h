#pragma once
// The Denoise sheet: header, the 100 % detail (a before/after wipe of the patch) with
// its Compare picker, the navigator, the amounts as whole-number sliders, the presets,
// and the footer with the scope, Cancel and Apply. 774 points wide, window-modal,
// hosted by the sheet host. Its state and rules are DenoiseSheet's; the widget draws
// them and hands every edit back.
#include <QWidget>

#include <memory>

#include "assist/GradeWipeLayout.h"
#include "studio/DenoiseSheet.h"

class QButtonGroup;
class QComboBox;
class QDialog;
class QLabel;
class QMessageBox;
class QPushButton;
class QSlider;

namespace kelmo {

class ElidedLabel;
class GradeWipe;
class LensButton;
class NoiseNavigator;

class NoiseStudio : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 774;

    // `sheet` is the dialog that hosts it: Cancel rejects it, a successful Apply accepts it.
    NoiseStudio(std::unique_ptr<DenoiseSheet> state, QDialog* sheet, QWidget* parent = nullptr);
    ~NoiseStudio() override;

    DenoiseSheet& state() { return *state_; }
    GradeWipe* wipe() const { return wipe_; }
    NoiseNavigator* navigator() const { return navigator_; }
    QLabel* loadingLabel() const { return loading_; }
    QLabel* messageLabel() const { return message_; }
    QLabel* captionLabel() const { return caption_; }
    QLabel* explanationLabel() const { return explanation_; }
    QSlider* temporalSlider() const { return temporal_; }
    QSlider* reductionSlider() const { return reduction_; }
    QSlider* keepDetailSlider() const { return keepDetail_; }
    QPushButton* presetButton(NoisePreset preset) const;
    QPushButton* compareButton(GradeViewMode mode) const;
    QComboBox* scopePicker() const { return scope_; }
    LensButton* applyButton() const { return apply_; }
    LensButton* cancelButton() const { return cancel_; }
    QMessageBox* confirmation() const { return confirmation_; }

    // Brings every widget in line with the state.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void pressApply();
    void showConfirmation();

    std::unique_ptr<DenoiseSheet> state_;
    QDialog* sheet_;
    GradeWipe* wipe_;
    NoiseNavigator* navigator_;
    QLabel *loading_, *message_, *caption_, *explanation_;
    QWidget *temporalRow_, *loadingBox_;
    QLabel *temporalValue_, *reductionValue_, *keepDetailValue_, *reductionTitle_;
    QSlider *temporal_, *reduction_, *keepDetail_;
    QPushButton* presets_[3];
    QPushButton* compare_[3];
    QComboBox* scope_;
    LensButton* apply_;
    LensButton* cancel_;
    QMessageBox* confirmation_ = nullptr;
};

}  // namespace kelmo
