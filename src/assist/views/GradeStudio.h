#pragma once
// The Visual Grade sheet's model: the snapshot of the shot it opened on, the frame's
// analysis with the before picture and the preset thumbnails, the request that turns a
// prompt or a preset into a proposed grade, the strength that blends the analysed
// grade toward it, the rendered after picture and the save as Version B. Its three
// asynchronous operations (analysis, request, render) are keyed tasks that follow
// their keys; every continuation checks its token and the sheet's currency before it
// publishes. Pictures develop on one serial renderer per sheet; the analysis runs as
// a separate pool task, cancelled with the sheet's; going, the sheet waits for the work
// still running, so none reports after it. Main thread only; QtCore.
#include <QObject>
#include <QUuid>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assist/GradeWipeLayout.h"
#include "assist/LookPrompt.h"
#include "assist/VisualGrade.h"
#include "platform/dispatch/KeyedTask.h"
#include "platform/dispatch/TaskScope.h"
#include "platform/pixel/Bitmap.h"
#include "projects/GradeSnapshot.h"
#include "records/Grade.h"

namespace kelmo {

class Executor;
class Studio;
class UserDefaults;

class GradeStudio : public QObject {
    Q_OBJECT

public:
    struct Request {
        std::string prompt;
        bool fromPreset = false;
        QUuid id = QUuid::createUuid();
        // Texts compare by canonical equivalence; a new id makes every request new.
        friend bool operator==(const Request& a, const Request& b);
    };
    struct Proposal {
        Request request;
        Grade grade;
        bool usedModel = false;
    };
    struct Picture {
        Grade grade;
        pixel::Bitmap image;
    };

    static constexpr double kThumbnailEdge = 320;
    static constexpr const char* kCannotPreview = "Cannot preview this shot.";
    static constexpr const char* kCannotRender = "Couldn\xE2\x80\x99t render this grade. Try a different look.";

    // `defaults` holds "Kelmo.useLocalHelpModel" (none: true). `pool` runs the
    // analysis and the prompt reading (none: a concurrent queue of the shared pool).
    explicit GradeStudio(Studio& studio, UserDefaults* defaults = nullptr, std::shared_ptr<Executor> pool = nullptr);
    ~GradeStudio() override;

    // The sheet's close, called after a successful save.
    void setDismiss(std::function<void()> dismiss) { dismiss_ = std::move(dismiss); }
    // Starts (or follows) the three tasks; the view calls it when it is shown.
    void start();

    // --- State --------------------------------------------------------------------------
    Studio& studio() const { return studio_; }
    const std::optional<GradeSnapshot>& snapshot() const { return snapshot_; }
    const std::optional<VisualGrade>& analysis() const { return analysis_; }
    const std::optional<pixel::Bitmap>& basePicture() const { return basePicture_; }
    const std::map<std::string, pixel::Bitmap>& presetPictures() const { return presetPictures_; }
    const std::string& prompt() const { return prompt_; }
    const std::optional<Request>& request() const { return request_; }
    const std::optional<Proposal>& proposal() const { return proposal_; }
    const std::optional<Picture>& picture() const { return picture_; }
    double strength() const { return strength_; }
    GradeViewMode mode() const { return mode_; }
    const std::optional<std::string>& error() const { return error_; }
    const std::optional<std::string>& previewError() const { return previewError_; }
    bool showAdjustments() const { return showAdjustments_; }
    bool confirmReplace() const { return confirmReplace_; }
    bool saved() const { return saved_; }
    bool promptFocused() const { return promptFocused_; }
    bool useLocalHelpModel() const;

    // --- Derived ------------------------------------------------------------------------
    bool isCurrent() const;
    std::optional<Request> effectiveRequest() const;
    std::optional<Grade> blendedGrade() const;
    bool canSave() const;
    bool isBusy() const;
    std::string versionLetter() const;
    bool hasVersionB() const;
    std::string fileName() const;
    // A preset card is selected while its request is current.
    bool isPresetSelected(const std::string& title) const;
    // The warning of the summary, the error first.
    std::optional<std::string> warning() const;
    std::vector<std::string> adjustmentLines() const;
    // The summary's last line when there are no adjustment lines (empty: nothing).
    std::string summaryHint() const;

    // --- Changes ------------------------------------------------------------------------
    // A new request for `text` (ignored when empty or the sheet is not current).
    void preview(const std::string& text, bool fromPreset);
    // The prompt field's text; a change clears the request, proposal, picture and
    // preview error.
    void setPrompt(const std::string& text);
    // The preview action: the prompt, trimmed, as a typed request.
    void previewPrompt();
    // The strength binding: the value rounded to hundredths.
    void setStrength(double value);
    // A press or drag at `x` on a strength control `width` wide.
    void dragStrength(double x, double width);
    void setMode(GradeViewMode mode);
    void setShowAdjustments(bool on);
    void setConfirmReplace(bool on);
    void setPromptFocused(bool on);
    // Saves the blended grade as Version B; a refusal's sentence becomes the error.
    void save(bool confirmed);
    // "Kelmo.useLocalHelpModel" changed while the sheet is open: a typed request is
    // read again under the new setting.
    void localHelpModelChanged();

signals:
    void changed();

private:
    // "Kelmo.useLocalHelpModel" changing while the sheet is open.
    std::shared_ptr<void> useModelWatch_;
    void changedState();
    void followTasks();
    void analyze(const CancellationToken& token);
    void finishAnalysis(const CancellationToken& token, std::shared_ptr<struct AnalysisJoin> join);
    void renderThumbnail(std::size_t index, const CancellationToken& token);
    void runRequest(const std::optional<Request>& request, const CancellationToken& token);
    void render(const std::optional<Grade>& grade, const CancellationToken& token);

    Studio& studio_;
    UserDefaults* defaults_;
    std::shared_ptr<Executor> pool_;
    std::shared_ptr<Executor> renderer_;
    std::function<void()> dismiss_;
    LookPromptOptions promptOptions_;

    std::optional<GradeSnapshot> snapshot_;
    std::optional<VisualGrade> analysis_;
    std::optional<pixel::Bitmap> basePicture_;
    std::map<std::string, pixel::Bitmap> presetPictures_;
    std::string prompt_;
    std::optional<Request> request_;
    std::optional<Proposal> proposal_;
    std::optional<Picture> picture_;
    double strength_ = 1.0;
    GradeViewMode mode_ = GradeViewMode::split;
    std::optional<std::string> error_, previewError_;
    bool showAdjustments_ = false, confirmReplace_ = false, saved_ = false, promptFocused_ = false;
    bool following_ = false;

    KeyedTask<bool> analysisTask_;
    KeyedTask<std::optional<Request>> requestTask_;
    KeyedTask<std::optional<Grade>> renderTask_;
    QMetaObject::Connection studioChanged_;
    // The analysis, proposals and renders handed to the pool and the renderer.
    TaskScope work_;
};

}  // namespace kelmo
