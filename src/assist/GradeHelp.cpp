/*
 * Answers a typed question with a help topic, either from the local router or from a language
 * model with the local topic as fallback. ask() starts a lookup, and the model's answer, the
 * timeout or a cancel ends it; settle() and cancelLookup() are the shared exits, so a finished
 * lookup leaves no task running. Lookup state is changed on the main executor, and onChange tells
 * the owner to read it again.
 */
#include "assist/GradeHelp.h"

#include "assist/HelpGuides.h"
#include "assist/HelpRouter.h"
#include "platform/core/Whitespace.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/text/UnicodeText.h"

namespace kelmo {

// Callbacks hold self_ weakly and look through it to the object, so they can outlive the object
// without touching it.
GradeHelp::GradeHelp(MainExecutor& main, std::shared_ptr<LanguageModel> model, UserDefaults* defaults)
    : main_(main), model_(std::move(model)), defaults_(defaults), self_(std::make_shared<GradeHelp*>(this)) {}

// The inner pointer is cleared first, so a callback that still manages to lock self_ finds null
// and stops.
GradeHelp::~GradeHelp() {
    *self_ = nullptr;
    if (modelTask_) modelTask_->cancel();
    timeoutTask_.cancel();
    replies_.close();
}

void GradeHelp::changed() {
    if (onChange) onChange();
}

void GradeHelp::setQuestion(std::string_view text) {
    // The limit counts graphemes, not bytes, so the cut cannot split a character or an emoji
    // sequence.
    std::string limited = text::graphemeCount(text) > kQuestionLimit ? text::graphemePrefix(text, kQuestionLimit)
                                                                      : std::string(text);
    if (limited == question_) return;
    const bool wasLookingUp = lookingUp_;
    // The new text is stored before the cancel, because cancelLookup() already notifies and
    // listeners should see the new question.
    question_ = std::move(limited);
    if (wasLookingUp) cancelLookup();
    changed();
}

void GradeHelp::cancelLookup() {
    if (modelTask_) modelTask_->cancel();
    timeoutTask_.cancel();
    if (!lookingUp_) return;
    lookingUp_ = false;
    changed();
}

void GradeHelp::settle(HelpTopic topic, const char* status) {
    // Cancelling comes first: it stops the timeout when the model answered, and marks the token
    // when the timeout won, so a late answer is dropped.
    cancelLookup();
    shownTopic_ = topic;
    status_ = status;
    changed();
}

void GradeHelp::ask() {
    const std::string trimmed(trimmingWhitespace(question_));
    if (trimmed.empty()) return;
    cancelLookup();
    const HelpTopic local = HelpRouter::route(trimmed);
    // The model is asked only if it is enabled, present and available, the local route is not
    // confident, and the question has no slash. Otherwise the local topic is shown at once.
    const bool modelRoad = useLocalHelpModel() && model_ && !unavailableReason() && !isConfident(local) &&
                           trimmed.find('/') == std::string::npos;
    if (!modelRoad) {
        settle(local, kLocalSearch);
        return;
    }
    lookingUp_ = true;
    const CancellationToken token;
    modelTask_ = token;
    std::weak_ptr<GradeHelp*> self = self_;
    // The model may answer on any thread; the answer is read on the main thread, and
    // only while this request is still the running one.
    MainExecutor* main = &main_;
    HelpRouter::classify(*model_, trimmed, token, replies_.bound([main, self, token, local](std::optional<HelpTopic> answer) {
        main->post([self, token, local, answer] {
            auto alive = self.lock();
            // The token belongs to this one request, so an answer to an earlier question cannot
            // settle a newer lookup.
            if (!alive || !*alive || token.isCancelled()) return;
            GradeHelp& flow = **alive;
            if (!answer) flow.settle(local, kModelFailed);
            else if (*answer == HelpTopic::other) flow.settle(local, kLocalSearch);
            else flow.settle(*answer, kMatchedByModel);
        });
    }));
    // This callback checks no token; it relies on cancelLookup() cancelling timeoutTask_ whenever
    // a lookup ends.
    timeoutTask_ = main_.postAfter(seconds(kTimeoutSeconds), [self, local] {
        auto alive = self.lock();
        if (!alive || !*alive) return;
        (*alive)->settle(local, kModelTimedOut);
    });
    changed();
}

void GradeHelp::showTopic(HelpTopic topic) {
    cancelLookup();
    shownTopic_ = topic;
    status_ = kQuickGuide;
    changed();
}

void GradeHelp::askOrStop() {
    if (lookingUp_) cancelLookup();
    else ask();
}

bool GradeHelp::canAskOrStop() const { return lookingUp_ || !trimmingWhitespace(question_).empty(); }

HelpTopic GradeHelp::resolvedTopic(const HelpSnapshot& snapshot) const {
    return shownTopic_ ? *shownTopic_ : HelpGuides::defaultTopic(snapshot);
}

bool GradeHelp::useLocalHelpModel() const { return defaults_ ? defaults_->boolValue(kUseModelKey, true) : true; }

namespace {

std::vector<std::weak_ptr<std::function<void()>>>& useModelWatchers() {
    static std::vector<std::weak_ptr<std::function<void()>>> watchers;
    return watchers;
}

}  // namespace

// The list holds only weak references, so the caller must keep the returned pointer; dropping it
// ends the watch, and the expired entry is removed at the next registration.
std::shared_ptr<void> GradeHelp::watchUseModel(std::function<void()> changed) {
    auto watcher = std::make_shared<std::function<void()>>(std::move(changed));
    auto& watchers = useModelWatchers();
    std::erase_if(watchers, [](const auto& weak) { return weak.expired(); });
    watchers.push_back(watcher);
    return watcher;
}

void GradeHelp::setUseLocalHelpModel(bool on) {
    // Read before the store, since afterwards the old value is gone and a real change could not be
    // told from a repeat.
    const bool was = useLocalHelpModel();
    if (defaults_) defaults_->setBool(kUseModelKey, on);
    cancelLookup();
    changed();
    if (on == was) return;
    // A watcher may end another's watch: each is taken only while it is still kept.
    const auto watchers = useModelWatchers();
    for (const auto& weak : watchers)
        if (const auto watcher = weak.lock()) (*watcher)();
}

// Having no model counts as an unavailable one, so both cases get their reason from the router.
std::optional<std::string> GradeHelp::unavailableReason() const {
    return HelpRouter::unavailableReason(model_ ? model_->availability() : ModelAvailability::unavailable);
}

}  // namespace kelmo
