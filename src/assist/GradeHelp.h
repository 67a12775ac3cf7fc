#pragma once
// The help sheet's question flow: the question, the topic shown and the status text
// beside it. Asking routes the question locally; when the local answer is not
// confident and the user allows it, the on-device model is asked too, raced against
// a ten-second timer on the main thread, and every failure falls back to the local
// answer. Lives on the main thread; never touches the document. Going, it waits for a
// reply of the model under way, and later ones do nothing, so none reaches a flow or a
// main executor that is gone.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "assist/HelpSnapshot.h"
#include "assist/HelpTopic.h"
#include "platform/dispatch/Cancellation.h"
#include "platform/dispatch/Executor.h"
#include "platform/dispatch/TaskScope.h"
#include "platform/language/LanguageModel.h"

namespace kelmo {

class UserDefaults;

class GradeHelp {
public:
    static constexpr const char* kUseModelKey = "Kelmo.useLocalHelpModel";
    static constexpr double kTimeoutSeconds = 10;
    static constexpr std::size_t kQuestionLimit = 320;  // characters as a reader counts them

    static constexpr const char* kSuggested = "Suggested guide";
    static constexpr const char* kQuickGuide = "Quick guide";
    static constexpr const char* kLocalSearch = "Local search";
    static constexpr const char* kMatchedByModel = "Matched by on-device AI";
    static constexpr const char* kModelFailed = "AI unavailable · Local search";
    static constexpr const char* kModelTimedOut = "AI timed out · Local search";

    // `defaults` may be null (the model is then allowed, as by default).
    GradeHelp(MainExecutor& main, std::shared_ptr<LanguageModel> model, UserDefaults* defaults);
    ~GradeHelp();
    GradeHelp(const GradeHelp&) = delete;
    GradeHelp& operator=(const GradeHelp&) = delete;

    const std::string& question() const { return question_; }
    const std::optional<HelpTopic>& shownTopic() const { return shownTopic_; }
    const std::string& status() const { return status_; }
    bool lookingUp() const { return lookingUp_; }

    // Replaces the question: a running lookup stops, and the text keeps at most its
    // first 320 characters.
    void setQuestion(std::string_view text);
    // Answers the question (nothing happens for one of white space only).
    void ask();
    // Stops a running lookup; the topic and status stay as they were.
    void cancelLookup();
    // Shows a picked topic as a "Quick guide".
    void showTopic(HelpTopic topic);
    // The Ask/Stop button: stops a lookup, else asks.
    void askOrStop();
    // Whether the Ask/Stop button is enabled.
    bool canAskOrStop() const;

    // The topic to show: the one asked or picked, else the suggestion for the snapshot.
    HelpTopic resolvedTopic(const HelpSnapshot& snapshot) const;

    // The user allows the model ("Kelmo.useLocalHelpModel", true when unset).
    bool useLocalHelpModel() const;
    void setUseLocalHelpModel(bool on);
    // Runs `changed` after every change of that setting made here, for as long as the
    // returned handle is kept: the grading sheets read their typed prompt again. Main
    // thread only.
    static std::shared_ptr<void> watchUseModel(std::function<void()> changed);
    // Why the model cannot answer now, as the footer says it; none when it can.
    std::optional<std::string> unavailableReason() const;

    // Runs after every change of the state above.
    std::function<void()> onChange;

private:
    void settle(HelpTopic topic, const char* status);
    void changed();

    MainExecutor& main_;
    std::shared_ptr<LanguageModel> model_;
    UserDefaults* defaults_;
    std::string question_;
    std::optional<HelpTopic> shownTopic_;
    std::string status_ = kSuggested;
    bool lookingUp_ = false;
    std::optional<CancellationToken> modelTask_;
    Timer timeoutTask_;
    std::shared_ptr<GradeHelp*> self_;  // guards replies that arrive after the flow is gone
    TaskScope replies_;                 // the model's replies, closed by the destructor
};

}  // namespace kelmo
