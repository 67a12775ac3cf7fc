#pragma once
// Maps a typed question, English or Dutch, to one help topic: by ordered keyword
// rules on this computer, or by asking an on-device language model to pick a title.
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assist/HelpTopic.h"
#include "platform/language/LanguageModel.h"

namespace kelmo {

// The runs of letters and digits of a text, in order; every other character separates.
std::vector<std::string> helpWords(std::string_view text);

// One keyword rule: the first rule that applies gives the answer.
enum class RuleDecision : std::uint8_t {
    fixed,          // the rule's topic
    exportOutcome,  // "Export failed" with a failure word, else "Export files"
    matchKind,      // brightness only, look only or the whole match, by the question's words
};
struct HelpRule {
    using Phrases = std::vector<std::string_view>;
    int number;
    // The rule applies when every list of one of these alternatives matches.
    std::vector<std::vector<Phrases>> alternatives;
    Phrases unless;               // a match here refuses the rule
    bool onlyWithoutExportWord;   // skipped when an export word matches
    bool orRawExtensionWord;      // a word that is a RAW file extension also applies
    RuleDecision decision;
    HelpTopic topic;
};

struct HelpRouter {
    // The rules in the order they are tested, ending with the fallback to "Other".
    static const std::vector<HelpRule>& rules();
    // "export", "exports", …: tested once, before the first rule that depends on it.
    static const HelpRule::Phrases& exportWords();

    // Lower-cased, split into words and joined by single spaces, with one space
    // before and after: ‘Won’t it EXPORT?!’ → " won t it export ".
    static std::string normalise(std::string_view question);
    // Whether one of the phrases, padded by a space on each side, is in the padded question.
    static bool containsPhrase(const HelpRule::Phrases& phrases, std::string_view padded);
    // The local answer for a question trimmed of white space; never fails.
    static HelpTopic route(std::string_view question);

    // The model's fixed instructions (never shown to the user).
    static const std::string& instructions();
    // Why the model cannot answer, as the footer says it; none when it can.
    static std::optional<std::string> unavailableReason(ModelAvailability availability);
    // The longest prompt the model receives, in characters.
    static constexpr std::size_t kPromptLimit = 320;
    // Asks the model to classify the question into one of the titles. `done` gets
    // the topic, or none when the model is unavailable, fails or answers no title.
    static void classify(LanguageModel& model, std::string_view question, const CancellationToken& cancel,
                         std::function<void(std::optional<HelpTopic>)> done);
};

}  // namespace kelmo
