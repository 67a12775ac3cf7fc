#pragma once
// The Grade Shoot sheet: the header with the scope, the shot panel (the wipe of the
// focused shot and its bar), the prompt and amounts column, the options row and the
// review strip, and the save bar. Every control is set from the ShootStudio model
// on each change; the model reaches the document only through the studio.
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <unordered_map>

#include "records/Frame.h"
#include "shoot/ShootStudio.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QDialog;
class QLabel;
class QMessageBox;
class QPlainTextEdit;
class QProgressBar;
class QStackedWidget;
class QToolButton;

namespace kelmo {

class ElidedLabel;
class GradeControl;
class GradeWipe;
class LensButton;
class QueueExecutor;
class Spinner;
class Studio;
class StudioShootHost;
class ThreadPool;

namespace shoot {

class ShootRenderer;
class ShootStripView;
class ShootTileRenders;
struct TileData;

// The arrow keys step through the shots (−1, +1) unless the prompt has the focus.
std::optional<int> arrowStep(int key, bool promptFocused);

class ShootSheet : public QWidget {
    Q_OBJECT

public:
    // `work` replaces the engine's work (tests pass quick fakes).
    ShootSheet(Studio& studio, QDialog& dialog, std::optional<ShootWork> work = std::nullopt,
               QWidget* parent = nullptr);
    ~ShootSheet() override;

    ShootStudio& model() { return *model_; }
    // For tests: the controls as drawn now.
    LensButton* saveButton() const { return save_; }
    QLabel* statusSlot() const { return progressText_; }
    QStackedWidget* workStack() const { return stack_; }
    QPlainTextEdit* prompt() const { return prompt_; }
    ShootStripView* strip() const { return strip_; }
    GradeWipe* wipe() const { return wipe_; }
    QLabel* saveStatus() const { return saveStatus_; }
    QMessageBox* replaceAlert() const { return replaceAlert_; }
    QMessageBox* saveErrorAlert() const { return saveErrorAlert_; }

    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildShotPanel();
    QWidget* buildColumn();
    QWidget* buildOptionsRow();
    QWidget* buildSaveBar();
    void refreshHeader();
    void refreshShotPanel();
    void refreshColumn();
    void refreshOptions();
    void refreshStrip();
    void refreshSaveBar();
    void submitPrompt();
    void showAdjustments();
    void renderTile(const TileData& tile);
    void showReplaceAlert();
    void showSaveError();

    Studio& studio_;
    QDialog& dialog_;
    std::unique_ptr<ThreadPool> pool_;
    std::shared_ptr<QueueExecutor> background_, tiles_;
    std::unique_ptr<StudioShootHost> host_;
    std::shared_ptr<ShootRenderer> previewRenderer_, tileRenderer_;
    decltype(ShootWork::thumbnail) thumbnail_;
    std::unique_ptr<ShootStudio> model_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool refreshing_ = false;
    QPointer<QMessageBox> replaceAlert_, saveErrorAlert_;

    // Header
    QLabel* counts_ = nullptr;
    QWidget* picker_ = nullptr;
    QToolButton *selectionOption_ = nullptr, *wholeOption_ = nullptr;
    // Work area
    QStackedWidget* stack_ = nullptr;
    QStackedWidget* viewer_ = nullptr;
    GradeWipe* wipe_ = nullptr;
    QLabel* problemText_ = nullptr;
    ElidedLabel* fileName_ = nullptr;
    QLabel *referenceStar_ = nullptr, *skippedText_ = nullptr;
    QToolButton *before_ = nullptr, *split_ = nullptr, *after_ = nullptr;
    std::optional<std::string> wipeFor_;  // the shot the wipe was shown for
    // Column
    QPlainTextEdit* prompt_ = nullptr;
    LensButton* send_ = nullptr;
    QToolButton* saved_ = nullptr;
    QToolButton* bookmark_ = nullptr;
    LensButton* chips_[3] = {};
    QLabel* status_ = nullptr;
    Spinner* statusSpinner_ = nullptr;
    QWidget* details_ = nullptr;
    QLabel *sourceLine_ = nullptr, *noteLine_ = nullptr, *noChange_ = nullptr;
    QAbstractButton* summary_ = nullptr;
    QPointer<QWidget> popover_;
    GradeControl *strength_ = nullptr, *consistency_ = nullptr;
    // Options row and strip
    QWidget *measuring_ = nullptr, *failed_ = nullptr, *ready_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* progressText_ = nullptr;
    QLabel* failedText_ = nullptr;
    QLabel* included_ = nullptr;
    LensButton* review_ = nullptr;
    QCheckBox *logClips_ = nullptr, *keepB_ = nullptr;
    ElidedLabel* reference_ = nullptr;
    LensButton* include_ = nullptr;
    ShootStripView* strip_ = nullptr;
    std::optional<std::string> centredOn_;
    std::unique_ptr<ShootTileRenders> tileRenders_;
    // Save bar
    QLabel* saveIcon_ = nullptr;
    QLabel* saveStatus_ = nullptr;
    LensButton* save_ = nullptr;
};

}  // namespace shoot

class SheetRegistry;
// Registers the Grade Shoot sheet with the window's sheet host.
void registerShootSheet(SheetRegistry& host);

}  // namespace kelmo
