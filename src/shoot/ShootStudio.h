#pragma once
// The Grade Shoot sheet's state and flow without widgets: the scope, the measuring
// run, the look prompt and its reading, the proposals under Strength and
// Consistency, the review (skips, "Keep existing B", focus), the preview key and
// the save. Three runs work in the background, each identified by a piece of
// state: a new identity cancels the old run, and a result is applied on the main
// thread only while its identity is still current.
//
// The studio is reached through ShootHost; measuring, preparing, reading the prompt
// and rendering are injected, so the model runs with fakes as well as for real. Going,
// the model cancels its runs and waits for the work under way to stop (at its next
// check), so none reports to a main executor that is gone.
#include "assist/LookPrompt.h"
#include "engine/cameras/CameraInput.h"
#include "engine/develop/Looks.h"
#include "platform/dispatch/Executor.h"
#include "platform/dispatch/KeyedTask.h"
#include "platform/dispatch/TaskScope.h"
#include "platform/pixel/Bitmap.h"
#include "projects/ShootSnapshot.h"
#include "records/Frame.h"
#include "records/Uuid.h"
#include "shoot/ShootAnalysis.h"
#include "shoot/SavedLooks.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kelmo::shoot {

inline constexpr const char* kDefaultPrompt = "Natural light";
inline constexpr double kPromptTimeoutSeconds = 9;

// The shots in scope as the studio saw them when the sheet took them: reviewed on
// this, and handed back on save.
using ShootScope = ShootSnapshot;

class ShootHost {
public:
    virtual ~ShootHost() = default;
    virtual std::optional<ShootScope> shootScope(bool chosenOnly) = 0;
    virtual bool isScopeCurrent(const ShootScope& scope) const = 0;
    // Throws Problem with the sentence when the studio refuses.
    virtual void saveShootGrades(const std::unordered_map<Url, Grade>& grades, const ShootScope& scope,
                                 bool confirmReplace, const std::optional<CameraInput::Prepared>& prepared) = 0;
    virtual bool autoCamera() const = 0;
    virtual bool choosing() const = 0;
    virtual std::size_t selectionCount() const = 0;
    virtual std::size_t itemCount() const = 0;
    virtual std::optional<Url> currentURL() const = 0;
    virtual std::optional<std::string> failure(const Url& url) const = 0;
};

// What the large preview shows: the run, the shot and the grade on its after side.
struct PreviewKey {
    Uuid run;
    Url url;
    Grade grade;
    friend bool operator==(const PreviewKey&, const PreviewKey&) = default;
};

// Finished 8-bit sRGB pictures: the main thread shows them as they are.
struct ShootPicture {
    PreviewKey key;
    pixel::Bitmap before;
    pixel::Bitmap after;
};

// The slow work, each run off the main thread with the run's token.
struct ShootWork {
    std::function<CameraInput::Prepared(const std::vector<Frame>&, bool convert, const CancellationToken&)> prepare;
    // Measures the shots; progress is called on the measuring thread.
    std::function<ShootGrade(const std::vector<Frame>&, const Url& reference, const Engine::CubeLibrary&,
                             const ShootProgress&, const CancellationToken&)>
        analyze;
    // Reads a prompt; `allowModel` is always false here, `timeout` is 9 s.
    std::function<LookPromptResult(const std::string& text, bool allowModel, Clock::Duration timeout,
                                   const CancellationToken&)>
        parse;
    // The before and after pictures of a shot under a grade; throws Problem.
    std::function<std::pair<pixel::Bitmap, pixel::Bitmap>(const Frame&, const Grade&, const Engine::CubeLibrary&,
                                                          const CancellationToken&)>
        render;
    // A review tile of a shot under a grade, from its measured preview (at its time)
    // when there is one; none when the render gives nothing; throws on a load failure.
    std::function<std::optional<pixel::Bitmap>(const Frame&, const std::optional<pixel::Image>& preview,
                                               double previewTime, const Grade&, const Engine::CubeLibrary&,
                                               const CancellationToken&)>
        thumbnail;

    // The real work: the camera preparation, the shoot measured with the frame
    // analysis (two shots at once with at least 12 GB of `physicalMemory`), the
    // prompt read by the rules with the time-out on `clock`, and the given renders.
    static ShootWork standard(std::uint64_t physicalMemory, Clock& clock, decltype(render) render,
                              decltype(thumbnail) thumbnail = nullptr);
};

class ShootStudio {
public:
    // Takes the scope from the host at once; starts nothing until show().
    ShootStudio(ShootHost& host, ShootWork work, UserDefaults& defaults, MainExecutor& main, Executor& background);
    ~ShootStudio();
    ShootStudio(const ShootStudio&) = delete;
    ShootStudio& operator=(const ShootStudio&) = delete;

    // Starts the three runs (the sheet appears).
    void show();
    // Called when the sheet should close after a save.
    std::function<void()> dismiss;
    // Called on the main thread after any change of state.
    std::function<void()> changed;

    // --- Operations -------------------------------------------------------------------
    void changeScope(bool selectionOnly);
    void applyPrompt(const std::string& text);
    void setStrength(double value);
    void setConsistency(double value);
    void setConvertLogClips(bool value);
    void setKeepExistingB(bool value);
    void setAttentionOnly(bool value);
    void setPromptDraft(std::string text) { promptDraft_ = std::move(text); }
    void setPromptFocused(bool value) { promptFocused_ = value; }
    void useLocalHelpModelChanged();
    void recomputeProposals();
    void toggleIncluded(const Frame& shot);
    void move(int offset);
    // A click on a tile: focuses that shot and ends typing in the prompt.
    void focusTile(const Url& url);
    // Flips the review filter, keeping the focus when the shot is still shown.
    void toggleAttention();
    void clearSaveError();
    // Saves at once when no existing Version B would be replaced; otherwise asks
    // first (confirmingReplace), and the answer saves or not.
    void requestSave();
    // The replace confirmation is shown (true) or was dismissed in any way (false).
    void setConfirmingReplace(bool value);
    void save(bool confirmReplace);

    // Saved look prompts.
    std::vector<SavedRecipe> savedRecipes() const { return savedLooks_.recipes(); }
    bool isBookmarked() const { return savedLooks_.contains({prompt_, strength_, consistency_}); }
    void toggleBookmark() { savedLooks_.toggle({prompt_, strength_, consistency_}); }
    void reuseBookmark(const SavedRecipe& recipe);
    void removeBookmark(const std::string& text) { savedLooks_.remove(text); }

    // --- State ------------------------------------------------------------------------
    bool selectionOnly() const { return selectionOnly_; }
    const std::optional<ShootScope>& scope() const { return scope_; }
    const std::optional<Url>& focusURL() const { return focusURL_; }
    const std::optional<ShootGrade>& analysis() const { return analysis_; }
    int analyzedCount() const { return analyzedCount_; }
    bool convertLogClips() const { return convertLogClips_; }
    const std::optional<CameraInput::Prepared>& prepared() const { return prepared_; }
    const Uuid& analysisRun() const { return analysisRun_; }
    const std::optional<std::string>& analysisError() const { return analysisError_; }
    const std::optional<std::string>& promptError() const { return promptError_; }
    const std::optional<std::string>& saveError() const { return saveError_; }
    bool confirmingReplace() const { return confirmingReplace_; }
    const std::string& promptDraft() const { return promptDraft_; }
    const std::string& prompt() const { return prompt_; }
    const Uuid& promptRun() const { return promptRun_; }
    const std::optional<GradeIntent>& intent() const { return intent_; }
    bool intentFromModel() const { return intentFromModel_; }
    double strength() const { return strength_; }
    double consistency() const { return consistency_; }
    const std::unordered_set<Url>& skipped() const { return skipped_; }
    bool keepExistingB() const { return keepExistingB_; }
    bool attentionOnly() const { return attentionOnly_; }
    const std::unordered_map<Url, Grade>& proposals() const { return proposals_; }
    const std::optional<ShootPicture>& picture() const { return picture_; }
    const std::unordered_map<Url, std::string>& renderErrors() const { return renderErrors_; }
    bool saving() const { return saving_; }
    bool promptFocused() const { return promptFocused_; }

    // --- Derived ----------------------------------------------------------------------
    const std::vector<Frame>& shots() const;
    std::optional<Frame> focusedShot() const;
    bool promptEdited() const;
    bool isSnapshotCurrent() const;
    bool isReviewReady() const;
    static bool hasExistingB(const Frame& shot) { return shot.versionB.value_or(false) || shot.alternate.has_value(); }
    std::optional<std::string> problem(const Url& url) const;
    bool isIncluded(const Frame& shot) const;
    std::unordered_map<Url, Grade> gradesToSave() const;
    std::vector<Frame> attentionShots() const;
    std::optional<PreviewKey> previewKey() const;
    bool canSave() const;

private:
    // "Kelmo.useLocalHelpModel" changing while the sheet is open.
    std::shared_ptr<void> useModelWatch_;
    void refreshTasks();
    // Each starts its run unless one already runs for that identity.
    void runAnalysis(const Uuid& run);
    void parsePrompt(const Uuid& run);
    void renderPreview(const std::optional<PreviewKey>& key);
    void noteProgress(const Uuid& run, int finished);
    void notify();

    ShootHost& host_;
    ShootWork work_;
    SavedLooks savedLooks_;
    MainExecutor& main_;
    Executor& background_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    bool shown_ = false;
    bool selectionOnly_ = false;
    std::optional<ShootScope> scope_;
    std::optional<Url> focusURL_;
    std::optional<ShootGrade> analysis_;
    int analyzedCount_ = 0;
    bool convertLogClips_ = false;
    std::optional<CameraInput::Prepared> prepared_;
    Uuid analysisRun_ = Uuid::random();
    std::optional<std::string> analysisError_, promptError_, saveError_;
    std::string promptDraft_;
    std::string prompt_ = kDefaultPrompt;
    Uuid promptRun_ = Uuid::random();
    std::optional<GradeIntent> intent_;
    bool intentFromModel_ = false;
    double strength_ = 1.0;
    double consistency_ = 0.8;
    std::unordered_set<Url> skipped_;
    bool keepExistingB_ = false;
    bool attentionOnly_ = false;
    std::unordered_map<Url, Grade> proposals_;
    std::optional<ShootPicture> picture_;
    std::unordered_map<Url, std::string> renderErrors_;
    bool saving_ = false;
    bool confirmingReplace_ = false;
    bool promptFocused_ = false;

    // The runs' work on the background executor, closed by the destructor.
    TaskScope tasks_;
    KeyedTask<Uuid> analysisTask_;
    KeyedTask<Uuid> promptTask_;
    KeyedTask<std::optional<PreviewKey>> previewTask_;
};

}  // namespace kelmo::shoot
