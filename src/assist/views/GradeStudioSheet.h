#pragma once
// The Visual Grade sheet: the header with the privacy menu, the preview box with the
// wipe and the mode row, the right column (prompt, preset cards, summary, strength),
// the footer with the version note, Cancel and the save button with its replace
// alert, and the "The shot changed" screen. It owns a GradeStudio for the sheet's
// life, shows its state on every change and writes every control through it.
#include <QMessageBox>
#include <QWidget>

#include <array>
#include <memory>

class QButtonGroup;
class QDialog;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;

namespace kelmo {

class ElidedLabel;
class GradeControl;
class GradePreviewBox;
class GradeStudio;
class GradeSummary;
class LensButton;
class PresetCard;
class SheetRegistry;
class Studio;
class SymbolLabel;
class UserDefaults;

class GradeStudioSheet : public QWidget {
    Q_OBJECT

public:
    GradeStudioSheet(Studio& studio, QDialog& dialog, UserDefaults* defaults = nullptr);
    ~GradeStudioSheet() override;

    GradeStudio& model() const { return *model_; }
    GradePreviewBox& previewBox() const { return *preview_; }
    QLineEdit& promptField() const { return *prompt_; }
    LensButton& previewButton() const { return *send_; }
    PresetCard& card(int index) const { return *cards_[static_cast<std::size_t>(index)]; }
    GradeSummary& summary() const { return *summary_; }
    GradeControl& strength() const { return *strength_; }
    LensButton& saveButton() const { return *save_; }
    LensButton& cancelButton() const { return *cancel_; }
    QToolButton& privacyButton() const { return *privacy_; }
    QToolButton& modeButton(int index) const { return *modes_[static_cast<std::size_t>(index)]; }
    SymbolLabel& versionNote() const { return *note_; }
    QLabel& dragHint() const { return *dragHint_; }
    QMessageBox* replaceAlert() const { return alert_; }
    // 0: the sheet's content; 1: "The shot changed".
    int contentPage() const;

    // The footer's actions.
    void cancel();
    void saveClicked();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeLeft();
    QWidget* makeRight();
    QWidget* makeFooter();
    QWidget* makeStale();
    void refresh();
    void showAlert();

    Studio& studio_;
    QDialog& dialog_;
    std::unique_ptr<GradeStudio> model_;

    ElidedLabel* fileName_ = nullptr;
    QToolButton* privacy_ = nullptr;
    QStackedWidget* content_ = nullptr;
    GradePreviewBox* preview_ = nullptr;
    QButtonGroup* modeGroup_ = nullptr;
    std::array<QToolButton*, 3> modes_{};
    QWidget* modeRow_ = nullptr;
    QLabel* dragHint_ = nullptr;
    QWidget* promptRow_ = nullptr;
    QLineEdit* prompt_ = nullptr;
    LensButton* send_ = nullptr;
    std::array<PresetCard*, 4> cards_{};
    GradeSummary* summary_ = nullptr;
    GradeControl* strength_ = nullptr;
    SymbolLabel* note_ = nullptr;
    LensButton *cancel_ = nullptr, *save_ = nullptr;
    QMessageBox* alert_ = nullptr;
    bool promptStyleFocused_ = false;
    bool styledOnce_ = false;
};

// Registers the sheet with the window's sheet host for the Visual Grade case.
void registerVisualGradeSheet(SheetRegistry& host);

}  // namespace kelmo
