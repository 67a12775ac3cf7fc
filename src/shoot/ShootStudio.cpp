// The Grade Shoot sheet's state and flow.
#include "shoot/ShootStudio.h"

#include "assist/GradeHelp.h"
#include "platform/core/Problem.h"
#include "platform/core/Whitespace.h"
#include "shoot/ShootLabels.h"

#include <algorithm>

namespace kelmo::shoot {
namespace {

// Turns a run's failure into the text shown for it. A thrown type outside the two handled gives an
// empty string, which still counts as a failure: callers store it in an optional or a map, and
// readers such as problem() test for presence, not for text.
std::string describe(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const Problem& p) {
        return p.what();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return {};
    }
}

// White space and line breaks removed at both ends.
std::string trimmed(const std::string& text) { return std::string(trimmingWhitespace(text)); }

}  // namespace

ShootWork ShootWork::standard(std::uint64_t physicalMemory, Clock& clock, decltype(render) render,
                              decltype(thumbnail) thumbnail) {
    ShootWork w;
    w.prepare = [](const std::vector<Frame>& frames, bool convert, const CancellationToken& cancel) {
        return CameraInput::prepare(frames, convert, cancel);
    };
    const unsigned concurrency = shootConcurrency(physicalMemory);
    w.analyze = [concurrency](const std::vector<Frame>& shots, const Url& reference, const Engine::CubeLibrary& library,
                              const ShootProgress& progress, const CancellationToken& cancel) {
        return analyzeShoot(shots, reference, library, progress, MeasureServices::standard(), concurrency, cancel);
    };
    // The clock is captured by reference, so it must outlive this ShootWork and each copy of parse
    // taken for a background run.
    w.parse = [&clock](const std::string& text, bool allowModel, Clock::Duration timeout,
                       const CancellationToken& cancel) {
        LookPromptOptions options;
        options.allowModel = allowModel;
        options.timeout = timeout;
        options.classifier = [](const std::string& t, const CancellationToken& c) { return classifyLook(t, c); };
        options.clock = &clock;
        return parseLookPromptNow(text, options, cancel);
    };
    w.render = std::move(render);
    w.thumbnail = std::move(thumbnail);
    return w;
}

ShootStudio::ShootStudio(ShootHost& host, ShootWork work, UserDefaults& defaults, MainExecutor& main,
                       Executor& background)
    : host_(host),
      work_(std::move(work)),
      savedLooks_(defaults),
      main_(main),
      background_(background),
      analysisTask_(main, tasks_),
      promptTask_(main, tasks_),
      previewTask_(main, tasks_) {
    convertLogClips_ = host_.autoCamera();
    const std::size_t count = host_.selectionCount();
    // Starts on the selection only when it is a real subset: 5 chosen of 20 gives the selection,
    // while 1 of 20 or 20 of 20 gives the whole shoot.
    selectionOnly_ = host_.choosing() && count > 1 && count < host_.itemCount();
    scope_ = host_.shootScope(selectionOnly_);
    focusURL_ = host_.currentURL();
    useModelWatch_ = GradeHelp::watchUseModel([this] { useLocalHelpModelChanged(); });
}

// Cancelling comes before close() so that the work it waits for can stop at its next token check
// instead of running to its end.
ShootStudio::~ShootStudio() {
    analysisTask_.cancel();
    promptTask_.cancel();
    previewTask_.cancel();
    tasks_.close();
}

void ShootStudio::show() {
    shown_ = true;
    refreshTasks();
}

void ShootStudio::notify() {
    if (changed) changed();
}

// Called after nearly every state change, with the identities as they now stand. It relies on a
// key that was already started being ignored, even once finished: the analysis and prompt results
// call back here with their run unchanged, and a restart would loop.
void ShootStudio::refreshTasks() {
    if (!shown_) return;
    runAnalysis(analysisRun_);
    parsePrompt(promptRun_);
    renderPreview(previewKey());
}

// ---- Runs --------------------------------------------------------------------------------

struct MeasuredShoot {
    // Both parts travel in one result, so prepared_ and analysis_ are set together and come from
    // the same run.
    CameraInput::Prepared prepared;
    ShootGrade analysis;
};

void ShootStudio::runAnalysis(const Uuid& run) {
    if (!scope_) {
        // With no scope there is nothing to measure, but the task still takes the new key with an
        // empty body, so a run for an older key does not go on.
        analysisTask_.update(run, [](const CancellationToken&) {});
        return;
    }
    // Everything the background work needs is copied here, on the main thread; the work lambda
    // itself reads no member of the studio.
    const std::vector<Frame> shots = scope_->shots;
    const Url reference = scope_->reference;
    const Engine::CubeLibrary library = scope_->library;
    const bool convert = convertLogClips_;
    auto prepare = work_.prepare;
    auto analyze = work_.analyze;
    MainExecutor* main = &main_;
    std::weak_ptr<bool> alive = alive_;
    ShootProgress progress = [this, main, alive, run](int finished, int) {
        // Progress arrives on the measuring thread and is passed on to the main one. By the time
        // the posted call runs the studio may be gone, so the weak pointer is tested before any
        // member is touched.
        main->post([this, alive, run, finished] {
            if (alive.lock()) noteProgress(run, finished);
        });
    };
    analysisTask_.start<MeasuredShoot>(
        run, background_,
        [=](const CancellationToken& t) {
            MeasuredShoot m;
            m.prepared = prepare(shots, convert, t);
            throwIfCancelled(t);
            m.analysis = analyze(m.prepared.frames, reference, library, progress, t);
            return m;
        },
        [this, run](MeasuredShoot m) {
            if (analysisRun_ != run) return;
            prepared_ = std::move(m.prepared);
            analysis_ = std::move(m.analysis);
            // Proposals come before refreshTasks() because the preview key holds the proposed
            // grade. The other way round, a render of the shot's old grade would start and be
            // outdated at once.
            recomputeProposals();
            refreshTasks();
            notify();
        },
        [this, run](std::exception_ptr error) {
            if (analysisRun_ != run) return;
            analysisError_ = describe(error);
            notify();
        });
}

void ShootStudio::noteProgress(const Uuid& run, int finished) {
    // The count only goes up within a run. Shots measured side by side may report out of order:
    // after 3, a late 2 is dropped.
    if (analysisRun_ != run || finished <= analyzedCount_) return;
    analyzedCount_ = finished;
    notify();
}

void ShootStudio::parsePrompt(const Uuid& run) {
    const std::string text = prompt_;
    auto parse = work_.parse;
    const Clock::Duration timeout = seconds(kPromptTimeoutSeconds);
    // The run identity, not the text, is the key, so the same prompt can be read again by drawing
    // a new promptRun_.
    promptTask_.start<LookPromptResult>(
        run, background_,
        [=](const CancellationToken& t) { return parse(text, false, timeout, t); },
        [this, run](LookPromptResult parsed) {
            if (promptRun_ != run) return;
            intent_ = parsed.intent;
            intentFromModel_ = parsed.usedModel;
            recomputeProposals();
            refreshTasks();
            notify();
        },
        [this, run](std::exception_ptr error) {
            if (promptRun_ != run) return;
            promptError_ = describe(error);
            notify();
        });
}

// Renders the focused shot under the key's grade. A null key (no focus, or a shot with a problem)
// parks the task on an empty body, which also ends the render of the shot shown before.
void ShootStudio::renderPreview(const std::optional<PreviewKey>& key) {
    const std::optional<Frame> shot = focusedShot();
    if (!key || !shot || !scope_) {
        previewTask_.update(key, [](const CancellationToken&) {});
        return;
    }
    auto render = work_.render;
    const Engine::CubeLibrary library = scope_->library;
    const Frame frame = *shot;
    const PreviewKey k = *key;
    using Pair = std::pair<pixel::Bitmap, pixel::Bitmap>;
    previewTask_.start<Pair>(
        key, background_, [=](const CancellationToken& t) { return render(frame, k.grade, library, t); },
        [this, k](Pair pictures) {
            // The key is worked out afresh and compared whole, grade included. A picture rendered
            // at strength 0.5 is therefore dropped if the slider has since moved the proposal
            // elsewhere.
            if (previewKey() != k) return;
            picture_ = ShootPicture{k, std::move(pictures.first), std::move(pictures.second)};
            notify();
        },
        [this, k](std::exception_ptr error) {
            if (previewKey() != k) return;
            // Recording the error makes problem() report this shot, so previewKey() turns null and
            // the refresh below parks the preview instead of trying the same render again. The
            // entry stays until changeScope(), and until then the shot is left out of the save.
            renderErrors_[k.url] = describe(error);
            refreshTasks();
            notify();
        });
}

// ---- Operations ----------------------------------------------------------------------

void ShootStudio::changeScope(bool selectionOnly) {
    // Drops what was derived from the old shots. The prompt, its intent and skipped_ stay, so the
    // prompt is not read again and proposals return as soon as the new analysis arrives.
    analyzedCount_ = 0;
    prepared_.reset();
    analysisError_.reset();
    analysis_.reset();
    renderErrors_.clear();
    picture_.reset();
    proposals_.clear();
    attentionOnly_ = false;
    selectionOnly_ = selectionOnly;
    scope_ = host_.shootScope(selectionOnly_);
    focusURL_ = scope_ ? std::optional(scope_->reference) : std::nullopt;
    // The new identity makes late results, errors and progress of the old run fail their check
    // against analysisRun_.
    analysisRun_ = Uuid::random();
    refreshTasks();
    notify();
}

void ShootStudio::applyPrompt(const std::string& text) {
    const std::string t = trimmed(text);
    if (t.empty()) return;
    promptFocused_ = false;
    promptDraft_ = t;
    // The same text with a reading at hand only needs new proposals. The same text without one,
    // because its run failed or is still going, falls to the other branch and starts a fresh run.
    if (t == prompt_ && intent_) {
        recomputeProposals();
    } else {
        prompt_ = t;
        promptRun_ = Uuid::random();
        promptError_.reset();
        intent_.reset();
        // Proposals made from the previous prompt must not stay on show or be saved while the new
        // one is being read.
        proposals_.clear();
    }
    refreshTasks();
    notify();
}

// Reads the unchanged prompt again under a new identity. Until the intent is back, isReviewReady()
// is false and nothing can be saved.
void ShootStudio::useLocalHelpModelChanged() {
    promptRun_ = Uuid::random();
    promptError_.reset();
    intent_.reset();
    proposals_.clear();
    refreshTasks();
    notify();
}

void ShootStudio::setStrength(double value) {
    if (value == strength_) return;
    strength_ = value;
    recomputeProposals();
    refreshTasks();
    notify();
}

void ShootStudio::setConsistency(double value) {
    if (value == consistency_) return;
    consistency_ = value;
    recomputeProposals();
    refreshTasks();
    notify();
}

void ShootStudio::setConvertLogClips(bool value) {
    if (value == convertLogClips_) return;
    convertLogClips_ = value;
    // Conversion happens before measuring, so the old measurements no longer hold and the same
    // scope is taken and run again. The flag has to be set first, since runAnalysis() reads it.
    changeScope(selectionOnly_);
}

void ShootStudio::setKeepExistingB(bool value) {
    keepExistingB_ = value;
    notify();
}

void ShootStudio::setAttentionOnly(bool value) {
    attentionOnly_ = value;
    notify();
}

void ShootStudio::recomputeProposals() {
    // Needs both the prompt's intent and the analysis, which finish in either order. Each result
    // handler calls this, and the later one produces the proposals.
    if (!intent_ || !analysis_) return;
    if (strength_ > 0)
        proposals_ = analysis_->propose(*intent_, strength_, consistency_);
    else
        proposals_.clear();
}

void ShootStudio::toggleIncluded(const Frame& shot) {
    if (problem(shot.url)) return;
    // Toggling a shot that "Keep existing B" holds back turns the blanket rule into single skips.
    // With B on shots 1 and 2, toggling 1 skips both and lifts the rule; the line below then
    // erases 1, leaving only 2 out.
    if (keepExistingB_ && hasExistingB(shot)) {
        for (const Frame& s : shots())
            if (hasExistingB(s)) skipped_.insert(s.url);
        keepExistingB_ = false;
    }
    // erase() returns the number removed: 0 means the shot was not skipped, so it becomes skipped
    // now.
    if (!skipped_.erase(shot.url)) skipped_.insert(shot.url);
    notify();
}

void ShootStudio::move(int offset) {
    const std::vector<Frame> list = attentionOnly_ ? attentionShots() : shots();
    if (list.empty()) return;
    const int n = static_cast<int>(list.size());
    // A focus that is missing from the list counts as position 0, so a step of +1 then lands on
    // the second shot.
    int i = 0;
    for (int k = 0; k < n; ++k)
        if (focusURL_ && list[k].url == *focusURL_) {
            i = k;
            break;
        }
    // Wraps at both ends. The added n is needed because % keeps the sign in C++: with 5 shots,
    // from 0 by -1, -1 % 5 is -1, plus 5 is 4, the last shot.
    focusURL_ = list[((i + offset) % n + n) % n].url;
    promptFocused_ = false;
    refreshTasks();
    notify();
}

void ShootStudio::focusTile(const Url& url) {
    focusURL_ = url;
    promptFocused_ = false;
    refreshTasks();
    notify();
}

void ShootStudio::toggleAttention() {
    attentionOnly_ = !attentionOnly_;
    const std::vector<Frame> list = attentionOnly_ ? attentionShots() : shots();
    bool kept = false;
    for (const Frame& s : list)
        if (focusURL_ && s.url == *focusURL_) kept = true;
    // A focus hidden by the filter moves to the first shot listed, or to none when the list is
    // empty, which also leaves the preview without a key.
    if (!kept) focusURL_ = list.empty() ? std::nullopt : std::optional<Url>(list.front().url);
    refreshTasks();
    notify();
}

void ShootStudio::clearSaveError() {
    saveError_.reset();
    notify();
}

void ShootStudio::requestSave() {
    if (replaceCount(*this) < 1) return save(false);
    setConfirmingReplace(true);
}

void ShootStudio::setConfirmingReplace(bool value) {
    if (confirmingReplace_ == value) return;
    confirmingReplace_ = value;
    notify();
}

void ShootStudio::save(bool confirmReplace) {
    if (!canSave() || !scope_) return;
    // Set before the host is called: isSnapshotCurrent() is false while saving, so a second save
    // is turned away by canSave(). A refusal clears it for another try; after success it stays set
    // as the sheet closes.
    saving_ = true;
    try {
        host_.saveShootGrades(gradesToSave(), *scope_, confirmReplace, prepared_);
    } catch (const Problem& p) {
        saving_ = false;
        saveError_ = p.what();
        notify();
        return;
    }
    notify();
    if (dismiss) dismiss();
}

// Strength and consistency go in first, so the intent read for the bookmark's text is turned into
// proposals with the bookmark's own values.
void ShootStudio::reuseBookmark(const SavedRecipe& recipe) {
    const SavedRecipe r = reusable(recipe);
    setStrength(r.strength);
    setConsistency(r.consistency);
    applyPrompt(r.text);
}

// ---- Derived ---------------------------------------------------------------------------

const std::vector<Frame>& ShootStudio::shots() const {
    // The function returns a reference, so the case without a scope needs an empty list that
    // outlives the call.
    static const std::vector<Frame> none;
    return scope_ ? scope_->shots : none;
}

std::optional<Frame> ShootStudio::focusedShot() const {
    if (!focusURL_) return std::nullopt;
    for (const Frame& s : shots())
        if (s.url == *focusURL_) return s;
    return std::nullopt;
}

bool ShootStudio::promptEdited() const {
    const std::string t = trimmed(promptDraft_);
    // An empty draft counts as unedited only while the default prompt is applied. With "Warm dusk"
    // applied, an empty draft is an edit and holds back saving, while " Warm dusk " is not, as the
    // ends are trimmed.
    return t != prompt_ && (!t.empty() || prompt_ != kDefaultPrompt);
}

bool ShootStudio::isSnapshotCurrent() const { return !saving_ && scope_ && host_.isScopeCurrent(*scope_); }

bool ShootStudio::isReviewReady() const {
    return isSnapshotCurrent() && analysis_ && intent_ && !promptError_ && !promptEdited();
}

// A render error wins over a measuring failure, and that over the host's own. Whichever is found
// bars the shot from preview and from saving.
std::optional<std::string> ShootStudio::problem(const Url& url) const {
    if (auto it = renderErrors_.find(url); it != renderErrors_.end()) return it->second;
    if (analysis_)
        if (auto it = analysis_->failures.find(url); it != analysis_->failures.end()) return it->second;
    return host_.failure(url);
}

bool ShootStudio::isIncluded(const Frame& shot) const {
    return !skipped_.count(shot.url) && !problem(shot.url) && !(keepExistingB_ && hasExistingB(shot));
}

std::unordered_map<Url, Grade> ShootStudio::gradesToSave() const {
    std::unordered_map<Url, Grade> grades;
    for (const Frame& s : shots()) {
        if (!isIncluded(s)) continue;
        auto it = proposals_.find(s.url);
        // A proposal equal to the grade the shot already has is left out, so an unchanged shot is
        // not written and does not by itself enable saving.
        if (it != proposals_.end() && !(it->second == s.grade)) grades.emplace(s.url, it->second);
    }
    return grades;
}

std::vector<Frame> ShootStudio::attentionShots() const {
    std::vector<Frame> list;
    for (const Frame& s : shots())
        if (problem(s.url) || (analysis_ && analysis_->warnings.count(s.url))) list.push_back(s);
    return list;
}

std::optional<PreviewKey> ShootStudio::previewKey() const {
    const std::optional<Frame> shot = focusedShot();
    if (!shot || problem(shot->url)) return std::nullopt;
    auto it = proposals_.find(shot->url);
    // Without a proposal the key carries the shot's present grade, so there is a picture to show
    // before the analysis and prompt are done.
    return PreviewKey{analysisRun_, shot->url, it != proposals_.end() ? it->second : shot->grade};
}

bool ShootStudio::canSave() const {
    if (!isReviewReady() || gradesToSave().empty()) return false;
    const std::optional<PreviewKey> key = previewKey();
    // The picture on show must match the current key, so the focused shot is saved only with the
    // grade already rendered for it. With no key there is nothing to wait for, and the other shots
    // can still be saved.
    return !key || (picture_ && picture_->key == *key);
}

}  // namespace kelmo::shoot
