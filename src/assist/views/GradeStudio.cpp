/*
 * Carries a visual grade from a snapshot of the shot to a saved version. The snapshot is analyzed
 * while its before picture is rendered; the analysis lets the request become a proposal, the
 * proposal blended by strength becomes the wanted grade, and that grade is rendered. State changes
 * that affect this chain go through changedState, which hands the newly derived values to three
 * tasks and then signals listeners. Workers use copies of their input and post results to the main
 * executor, where the object's state is changed. A result is checked for cancellation, and then
 * against the current state, before it is used.
 */
#include "assist/views/GradeStudio.h"

#include <algorithm>
#include <exception>

#include "assist/GradeBlend.h"
#include "assist/GradeHelp.h"
#include "assist/VisualGradeSheet.h"
#include "engine/develop/Develop.h"
#include "engine/sources/PreviewRaster.h"
#include "engine/sources/Sizing.h"
#include "platform/core/CanonicalText.h"
#include "platform/core/Problem.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/dispatch/QueueExecutor.h"
#include "studio/Studio.h"

namespace kelmo {

// The analysis and the before picture come back apart; whichever arrives second
// finishes the analysis step. Touched on the main thread only.
struct AnalysisJoin {
    // Cancelling this stops the analysis alone, which the picture job needs when it fails while
    // the surrounding task is still live.
    CancellationToken analysisToken;  // the separate analysis task's own
    bool analysisArrived = false;
    bool baseShown = false;
    std::optional<VisualGrade> result;
    std::exception_ptr failure;
};

namespace {

// The shot's frame developed under `grade` and rendered for the screen; none when
// nothing could be made. Throws Cancelled.
std::optional<pixel::Bitmap> developed(const pixel::Image& image, const Grade& grade, const GradeSnapshot& shot,
                                       const std::vector<pixel::Image>& neighbours, const CancellationToken& token) {
    // Engine::develop is not given the token, so cancellation is checked before and after it. A
    // picture finished after a cancel is thus dropped.
    throwIfCancelled(token);
    std::optional<pixel::Bitmap> picture;
    try {
        picture = Engine::displayRaster(Engine::develop(image, grade, shot.library, neighbours, std::nullopt, shot.time));
    } catch (const Cancelled&) {
        // Cancelled must get past the catch-all below, or a cancelled job would be reported as a
        // picture that could not be made.
        throw;
    } catch (...) {
        return std::nullopt;
    }
    throwIfCancelled(token);
    return picture;
}

}  // namespace

// The origin counts: a typed prompt spelled like a preset is a different request, so a proposal
// for one never serves the other.
bool operator==(const GradeStudio::Request& a, const GradeStudio::Request& b) {
    return a.fromPreset == b.fromPreset && a.id == b.id && canonicallyEqual(a.prompt, b.prompt);
}

// The first preset is the opening request, so a proposal follows the analysis without any input.
// The renderer queue is serial, so pictures are developed one after another, while analysis and
// prompt reading run on the concurrent pool. No task is started here; that waits for start() or
// the first change.
GradeStudio::GradeStudio(Studio& studio, UserDefaults* defaults, std::shared_ptr<Executor> pool)
    : studio_(studio),
      defaults_(defaults),
      pool_(pool ? std::move(pool) : QueueExecutor::concurrent("kelmo.visualgrade.pool")),
      renderer_(QueueExecutor::serial("kelmo.visualgrade.renderer")),
      snapshot_(studio.currentGradeSnapshot()),
      request_(Request{std::string(kVisualGradePresets[0]), true}),
      analysisTask_(studio.main()),
      requestTask_(studio.main()),
      renderTask_(studio.main()) {
    promptOptions_.allowModel = false;
    promptOptions_.classifier = [](const std::string& text, const CancellationToken& token) {
        return classifyLook(text, token);
    };
    // A document change may make the snapshot outdated, so the tasks are checked again each time
    // the studio reports one.
    studioChanged_ = connect(&studio_, &Studio::changed, this, [this] { changedState(); });
    useModelWatch_ = GradeHelp::watchUseModel([this] { localHelpModelChanged(); });
}

GradeStudio::~GradeStudio() {
    // Disconnecting first keeps a studio change from starting work during teardown. The tasks are
    // cancelled before close() waits, so running jobs can stop early, and results already posted
    // test their token before they touch this object.
    disconnect(studioChanged_);
    analysisTask_.cancel();
    requestTask_.cancel();
    renderTask_.cancel();
    // The work reports to the main executor, which need not outlive the sheet: what
    // has not started never will, and what runs is waited for (it stops at its next check).
    work_.close();
}

void GradeStudio::start() { followTasks(); }

bool GradeStudio::useLocalHelpModel() const {
    return defaults_ ? defaults_->boolValue(GradeHelp::kUseModelKey, true) : true;
}

// --- Derived ----------------------------------------------------------------------------

bool GradeStudio::isCurrent() const {
    // Saving ends currency for good, unless save() takes the mark back after a failure. Most
    // actions and arriving results are refused once this is false.
    return !saved_ && snapshot_ && studio_.isGradeSnapshotCurrent(*snapshot_);
}

// Stays empty until the analysis exists, which is what holds a request back while the shot is
// being analyzed.
std::optional<GradeStudio::Request> GradeStudio::effectiveRequest() const {
    if (isCurrent() && analysis_) return request_;
    return std::nullopt;
}

// Gives a grade only if the proposal answers the present request, so a leftover proposal is never
// blended. Strength is applied here, so moving the slider needs no new proposal.
std::optional<Grade> GradeStudio::blendedGrade() const {
    if (!proposal_ || !analysis_) return std::nullopt;
    const auto effective = effectiveRequest();
    if (!effective || !(proposal_->request == *effective)) return std::nullopt;
    return blended(analysis_->grade, proposal_->grade, strength_);
}

bool GradeStudio::canSave() const {
    const auto grade = blendedGrade();
    return grade && snapshot_ && isCurrent() && !(*grade == snapshot_->frame.grade) && picture_ &&
           picture_->grade == *grade && !error_ && !previewError_;
}

// A failure ends the busy state, because no result is coming. Rendering a new strength does not
// count as busy, since the blended grade already exists.
bool GradeStudio::isBusy() const {
    if (!isCurrent() || error_ || previewError_) return false;
    return !analysis_ || (request_ && !blendedGrade());
}

std::string GradeStudio::versionLetter() const { return snapshot_ && snapshot_->frame.showsVersionB() ? "B" : "A"; }

bool GradeStudio::hasVersionB() const { return snapshot_ && Studio::hasVersionB(snapshot_->frame); }

std::string GradeStudio::fileName() const { return snapshot_ ? snapshot_->frame.url.lastPathComponent() : std::string(); }

bool GradeStudio::isPresetSelected(const std::string& title) const {
    return request_ && request_->fromPreset && request_->prompt == title;
}

std::optional<std::string> GradeStudio::warning() const { return error_ ? error_ : previewError_; }

std::vector<std::string> GradeStudio::adjustmentLines() const {
    const auto grade = blendedGrade();
    if (!grade || !snapshot_) return {};
    return kelmo::adjustmentLines(*grade, snapshot_->frame.grade);
}

std::string GradeStudio::summaryHint() const {
    const auto grade = blendedGrade();
    SummaryHintInput in;
    in.hasRequest = request_.has_value();
    in.prompt = prompt_;
    in.hasBlended = grade.has_value();
    in.strength = strength_;
    in.matchesCurrent = grade && snapshot_ && *grade == snapshot_->frame.grade;
    return kelmo::summaryHint(in);
}

// --- Changes ----------------------------------------------------------------------------

void GradeStudio::preview(const std::string& text, bool fromPreset) {
    // Clears what belonged to the previous request and returns strength to 1.0 before the single
    // changedState(), so the tasks never see a mix of old and new. Empty text leaves the state
    // untouched.
    if (text.empty() || !isCurrent()) return;
    if (fromPreset) prompt_.clear();
    promptFocused_ = false;
    previewError_.reset();
    picture_.reset();
    proposal_.reset();
    strength_ = 1.0;
    request_ = Request{text, fromPreset};
    changedState();
}

void GradeStudio::setPrompt(const std::string& text) {
    if (text == prompt_) return;
    prompt_ = text;
    // Editing withdraws the request, even a preset's, so nothing is proposed for half-typed text
    // until previewPrompt() is called.
    request_.reset();
    previewError_.reset();
    proposal_.reset();
    picture_.reset();
    changedState();
}

void GradeStudio::previewPrompt() { preview(trimmedPrompt(prompt_), false); }

void GradeStudio::setStrength(double value) {
    // Compared after rounding, so slider moves within one step start no render.
    const double rounded = roundedStrength(value);
    if (rounded == strength_) return;
    strength_ = rounded;
    changedState();
}

void GradeStudio::dragStrength(double x, double width) {
    if (!blendedGrade()) return;
    if (auto value = strengthForDrag(x, width)) setStrength(*value);
}

void GradeStudio::setMode(GradeViewMode mode) {
    if (mode == mode_) return;
    mode_ = mode;
    changedState();
}

void GradeStudio::setShowAdjustments(bool on) {
    if (on == showAdjustments_) return;
    showAdjustments_ = on;
    changedState();
}

void GradeStudio::setConfirmReplace(bool on) {
    if (on == confirmReplace_) return;
    confirmReplace_ = on;
    changedState();
}

void GradeStudio::setPromptFocused(bool on) {
    if (on == promptFocused_) return;
    promptFocused_ = on;
    // Focus feeds none of the tasks, so listeners are told without following them again.
    emit changed();
}

void GradeStudio::save(bool confirmed) {
    if (!canSave()) return;
    const auto grade = blendedGrade();
    if (!snapshot_ || !grade) return;
    // Marked saved first: the document's change then reads as the save, not as a
    // shot that changed under the sheet.
    saved_ = true;
    try {
        studio_.saveVisualGradeToB(*grade, *snapshot_, confirmed);
    } catch (const Problem& problem) {
        // Taken back so that isCurrent() can hold again. The error set next still blocks saving.
        saved_ = false;
        error_ = problem.what();
        changedState();
        return;
    }
    changedState();
    // Comes last, so listeners have seen the saved state before the sheet goes away.
    if (dismiss_) dismiss_();
}

void GradeStudio::localHelpModelChanged() {
    // A typed prompt is asked again through preview(), which also puts strength back to 1.0.
    // Preset requests are left alone.
    if (request_ && !request_->fromPreset) preview(trimmedPrompt(prompt_), false);
}

// --- Tasks ------------------------------------------------------------------------------

void GradeStudio::changedState() {
    followTasks();
    emit changed();
}

void GradeStudio::followTasks() {
    // Guards against re-entry: a state change raised while a task is being updated returns here
    // and does not start a nested pass.
    if (following_) return;
    following_ = true;
    const bool current = isCurrent();
    analysisTask_.update(current, [this, current](const CancellationToken& token) {
        if (current && !analysis_) analyze(token);
    });
    // Each value is derived just before its task is updated, in the order the chain depends on:
    // analysis, request, render. An empty value makes runRequest and render return at once.
    const auto effective = effectiveRequest();
    requestTask_.update(effective, [this, effective](const CancellationToken& token) { runRequest(effective, token); });
    const auto grade = blendedGrade();
    renderTask_.update(grade, [this, grade](const CancellationToken& token) { render(grade, token); });
    following_ = false;
}

void GradeStudio::analyze(const CancellationToken& token) {
    if (!snapshot_ || !isCurrent()) return;
    // Both jobs share this constant copy, so neither reads snapshot_ off the main thread.
    auto shot = std::make_shared<const GradeSnapshot>(*snapshot_);
    auto join = std::make_shared<AnalysisJoin>();
    const CancellationToken analysisToken = join->analysisToken;
    // The link runs one way: cancelling the task stops the analysis, but stopping the analysis
    // leaves the task's token alone.
    token.onCancel([analysisToken] { analysisToken.cancel(); });
    MainExecutor* main = &studio_.main();

    work_.post(*pool_, [main, shot, analysisToken, token, join, this] {
        if (analysisToken.isCancelled()) return;
        std::optional<VisualGrade> result;
        std::exception_ptr failure;
        try {
            result = VisualGrade::analyze(shot->image, shot->frame.grade, shot->library, shot->time, analysisToken);
        } catch (const Cancelled&) {
            return;
        } catch (...) {
            failure = std::current_exception();
        }
        main->post([this, token, join, result = std::move(result), failure]() mutable {
            if (token.isCancelled()) return;
            join->analysisArrived = true;
            join->result = std::move(result);
            join->failure = failure;
            // If the before picture is not shown yet, the result waits in the join and the
            // picture's handler finishes the step.
            if (join->baseShown) finishAnalysis(token, join);
        });
    });

    work_.post(*renderer_, [main, shot, token, join, this] {
        if (token.isCancelled()) return;
        std::optional<pixel::Bitmap> picture;
        try {
            picture = developed(shot->image, shot->frame.grade, *shot, shot->frames, token);
        } catch (const Cancelled&) {
            return;
        }
        main->post([this, token, join, picture = std::move(picture)]() mutable {
            if (token.isCancelled() || !isCurrent()) {
                join->analysisToken.cancel();
                return;
            }
            if (!picture) {
                // Without a before picture the analysis is of no use: one still running is
                // stopped, and one that has arrived stays unused in the join.
                join->analysisToken.cancel();
                error_ = kCannotPreview;
                changedState();
                return;
            }
            basePicture_ = std::move(picture);
            join->baseShown = true;
            changedState();
            // The token is tested again because changedState() just ran the tasks and listeners,
            // which may have cancelled this one.
            if (join->analysisArrived && !token.isCancelled()) finishAnalysis(token, join);
        });
    });
}

void GradeStudio::finishAnalysis(const CancellationToken& token, std::shared_ptr<AnalysisJoin> join) {
    if (token.isCancelled() || !isCurrent()) return;
    if (join->failure || !join->result) {
        error_ = join->failure ? describeFailure(join->failure) : std::string(kCannotPreview);
        changedState();
        return;
    }
    analysis_ = std::move(join->result);
    // Setting analysis_ makes the request effective, so this call starts the proposal before the
    // thumbnails are queued.
    changedState();
    renderThumbnail(0, token);
}

// Renders one preset and goes on to the next from its result handler, ending when the index passes
// the last preset. With one thumbnail queued at a time, a full render can slip in between on the
// serial queue.
void GradeStudio::renderThumbnail(std::size_t index, const CancellationToken& token) {
    if (index >= kVisualGradePresets.size()) return;
    if (token.isCancelled() || saved_ || !snapshot_ || !isCurrent() || !analysis_) return;
    auto shot = std::make_shared<const GradeSnapshot>(*snapshot_);
    auto analysis = std::make_shared<const VisualGrade>(*analysis_);
    const std::string title(kVisualGradePresets[index]);
    MainExecutor* main = &studio_.main();
    work_.post(*renderer_, [main, shot, analysis, title, token, index, options = promptOptions_, this] {
        if (token.isCancelled()) return;
        std::optional<pixel::Bitmap> picture;
        bool parsed = true;
        try {
            const LookPromptResult read = parseLookPromptNow(title, options, token);
            const Grade grade = analysis->propose(read.intent);
            // The image is shrunk before it is developed, and no neighbouring frames are passed,
            // which keeps a thumbnail cheap.
            picture = developed(Engine::fitLongEdge(shot->image, kThumbnailEdge), grade, *shot, {}, token);
        } catch (const Cancelled&) {
            return;
        } catch (...) {
            parsed = false;  // a preset that does not parse gets no thumbnail
        }
        main->post([this, token, index, title, parsed, picture = std::move(picture)]() mutable {
            if (token.isCancelled() || !isCurrent()) return;
            if (parsed) {
                if (picture)
                    presetPictures_.insert_or_assign(title, std::move(*picture));
                else
                    presetPictures_.erase(title);
                // Thumbnails feed no task, so the signal alone is enough.
                emit changed();
            }
            renderThumbnail(index + 1, token);
        });
    });
}

void GradeStudio::runRequest(const std::optional<Request>& request, const CancellationToken& token) {
    if (!request || !analysis_) return;
    auto analysis = std::make_shared<const VisualGrade>(*analysis_);
    const Request asked = *request;
    MainExecutor* main = &studio_.main();
    work_.post(*pool_, [main, analysis, asked, token, options = promptOptions_, this] {
        if (token.isCancelled()) return;
        std::optional<Proposal> proposal;
        std::exception_ptr failure;
        try {
            const LookPromptResult read = parseLookPromptNow(asked.prompt, options, token);
            // The proposal keeps the request it answers, which blendedGrade() later compares with
            // the present one.
            proposal = Proposal{asked, analysis->propose(read.intent), read.usedModel};
        } catch (const Cancelled&) {
            return;
        } catch (...) {
            failure = std::current_exception();
        }
        main->post([this, token, asked, failure, proposal = std::move(proposal)]() mutable {
            if (token.isCancelled()) return;
            const auto effective = effectiveRequest();
            // The request may have changed while the prompt was being read; a late answer or
            // failure is then dropped.
            if (!effective || !(*effective == asked)) return;
            if (proposal)
                proposal_ = std::move(proposal);
            else
                previewError_ = describeFailure(failure);
            changedState();
        });
    });
}

void GradeStudio::render(const std::optional<Grade>& grade, const CancellationToken& token) {
    if (!grade || !snapshot_) return;
    auto shot = std::make_shared<const GradeSnapshot>(*snapshot_);
    const Grade wanted = *grade;
    MainExecutor* main = &studio_.main();
    work_.post(*renderer_, [main, shot, wanted, token, this] {
        if (token.isCancelled()) return;
        std::optional<pixel::Bitmap> picture;
        try {
            picture = developed(shot->image, wanted, *shot, shot->frames, token);
        } catch (const Cancelled&) {
            return;
        }
        main->post([this, token, wanted, picture = std::move(picture)]() mutable {
            if (token.isCancelled()) return;
            const auto current = blendedGrade();
            // A render for an earlier strength is dropped here, so it cannot replace the picture
            // for the grade now wanted.
            if (!current || !(*current == wanted) || !isCurrent()) return;
            if (picture)
                picture_ = Picture{wanted, std::move(*picture)};
            else
                previewError_ = kCannotRender;
            changedState();
        });
    });
}

}  // namespace kelmo
