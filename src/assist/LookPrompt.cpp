/*
 * Turns a typed description into a GradeIntent, with the fixed rules always run first and a
 * classifier consulted only where they leave the style open. parseLookPromptNow trims and measures
 * the text, has the rule parser fill a LookParseState, and may then let raceClassifier supply a
 * style to add to the rules' amounts. parseLookPrompt runs the same steps on the shared pool
 * behind a future. classifyLook fits the classifier slot and maps a language model's fixed answers
 * to styles.
 */
#include "assist/LookPrompt.h"

#include <condition_variable>
#include <mutex>
#include <optional>

#include "assist/LookParser.h"
#include "platform/core/Problem.h"
#include "platform/core/Whitespace.h"
#include "platform/dispatch/ThreadPool.h"
#include "platform/language/LanguageModel.h"
#include "platform/text/UnicodeText.h"

namespace kelmo {
namespace {

const char* const kShorten = "Shorten the description to 320 characters or fewer.";
const char* const kMonoColor = "Choose black and white or a colorful look.";
const char* const kSimpler = "Try a simpler description of the light, color or look.";

// The first of the classifier's answer, the time-out and the caller's cancellation.
struct Race {
    std::mutex mutex;
    std::condition_variable changed;
    // Goes from false to true once, under the mutex; from then on the answer no longer changes,
    // and an empty one means time-out, cancellation or failure.
    bool decided = false;
    std::optional<GradeIntent> answer;
};

std::optional<GradeIntent> raceClassifier(const std::string& text, const LookPromptOptions& options,
                                          const CancellationToken& token) {
    // Shared ownership, because the pool job and the cancel callback can still hold the record
    // after a time-out has let this function return.
    auto race = std::make_shared<Race>();
    CancellationToken classifierToken = token.child();
    auto decide = [race](std::optional<GradeIntent> answer) {
        std::lock_guard lock(race->mutex);
        if (race->decided) return;
        race->decided = true;
        race->answer = std::move(answer);
        race->changed.notify_all();
    };
    // Text and classifier are captured by value: after a time-out the job may outlive the caller's
    // references.
    ThreadPool::shared().submit([text, classifier = options.classifier, classifierToken, decide] {
        std::optional<GradeIntent> answer;
        try {
            // An unset classifier leaves the answer empty, so the race ends at once instead of
            // lasting until the time-out.
            if (classifier) answer = classifier(text, classifierToken);
        } catch (...) {
            // A failed classifier ends the race without an answer.
        }
        if (classifierToken.isCancelled()) answer.reset();
        decide(std::move(answer));
    });
    // Wakes the wait below as soon as the caller cancels; throwIfCancelled then turns the empty
    // answer into Cancelled.
    token.onCancel([decide] { decide(std::nullopt); });

    Clock& clock = options.clock ? *options.clock : Clock::system();
    const auto deadline = clock.now() + options.timeout;
    {
        std::unique_lock lock(race->mutex);
        while (!race->decided) {
            if (clock.now() >= deadline) {
                // Claimed under the lock, so an answer arriving later finds the race decided and
                // is dropped by decide.
                race->decided = true;
                break;
            }
            // The machine's clock can be waited on exactly; any other clock (a test's
            // manual one) is looked at every few milliseconds.
            if (&clock == &Clock::system())
                race->changed.wait_until(lock, deadline);
            else
                race->changed.wait_for(lock, std::chrono::milliseconds(2));
        }
    }
    // After a time-out the classifier may still be running; this asks it to stop.
    classifierToken.cancel();
    throwIfCancelled(token);
    std::lock_guard lock(race->mutex);
    return race->answer;
}

}  // namespace

LookPromptResult parseLookPromptNow(const std::string& typed, const LookPromptOptions& options,
                                    const CancellationToken& token) {
    throwIfCancelled(token);
    const std::string text(trimmingWhitespace(typed));
    if (text.empty()) throw Problem(kLookPromptHint);
    // Bytes are tested first, so graphemes are counted only in text of bounded size. 321 plain
    // letters pass the byte limit but fail the character limit; 300 characters of 5 bytes each
    // make 1500 bytes and fail the first test.
    if (text.size() > kLookPromptBytes || text::graphemeCount(text) > kLookPromptCharacters) throw Problem(kShorten);

    LookParseState state;
    parseLookRules(text, state);
    const GradeIntent& rules = state.intent;
    // A style found by the rules is final. Otherwise the model is asked when the rules found no
    // effect, or when a comparison suggests a mood beyond the amounts they read. Text holding a
    // slash or backslash is never passed on.
    const bool askModel = rules.style == GradeIntent::Style::current && options.allowModel &&
                          (!rules.hasEffect() || state.evocative) && !state.noInference &&
                          text.find('/') == std::string::npos && text.find('\\') == std::string::npos;
    if (askModel) {
        std::optional<GradeIntent> answer = raceClassifier(text, options, token);
        if (answer && answer->style != GradeIntent::Style::current) {
            // Black and white contradicts a request for more saturation, so the user is asked to
            // choose rather than one side being dropped.
            if (answer->style == GradeIntent::Style::mono && rules.saturation > 0) throw Problem(kMonoColor);
            // Only the style is taken from the classifier; the amounts read by the rules stay.
            GradeIntent combined = rules;
            combined.style = answer->style;
            return {combined, true};
        }
    }
    // Also reached when the classifier gave no answer or no style: the rules' result still counts
    // if it has an effect, as with an evocative text that also names an amount.
    if (rules.hasEffect()) return {rules, false};
    throw Problem(kLookPromptHint);
}

std::future<LookPromptResult> parseLookPrompt(std::string text, LookPromptOptions options, CancellationToken token) {
    auto promise = std::make_shared<std::promise<LookPromptResult>>();
    auto future = promise->get_future();
    ThreadPool::shared().submit([promise, text = std::move(text), options = std::move(options), token] {
        try {
            promise->set_value(parseLookPromptNow(text, options, token));
        } catch (...) {
            // Carries Problem and Cancelled to whoever calls get() on the future.
            promise->set_exception(std::current_exception());
        }
    });
    return future;
}

namespace {

// The look table: the model's answer to the style it names.
const std::pair<const char*, GradeIntent::Style> kLookTable[] = {
    {"trueToLife", GradeIntent::Style::natural},  {"cinemaFilmStill", GradeIntent::Style::cinematic},
    {"warmSunlight", GradeIntent::Style::golden}, {"softDaylight", GradeIntent::Style::airy},
    {"dramaticNight", GradeIntent::Style::moody}, {"blackAndWhitePrint", GradeIntent::Style::mono},
};

// The labels here, in kLookTable and in request.answers must stay spelled alike, since the reply
// is matched by exact comparison.
const char* const kInstructions =
    "Classify a phrase about the desired colors, light, atmosphere or style in a photo or video.\n"
    "If unrelated or asks to change objects rather than light or color, choose unsupported.\n"
    "Consider the mood and meaning, even for requests in Dutch.\n"
    "Example classifications:\n"
    "A realistic documentary -> trueToLife\n"
    "A scene from the silver screen -> cinemaFilmStill\n"
    "The last rays of the sun -> warmSunlight\n"
    "Sunny white sheets in the breeze -> softDaylight\n"
    "The gloom of a storm -> dramaticNight\n"
    "An antique silver photograph -> blackAndWhitePrint\n"
    "Put a house in the background -> unsupported\n"
    "Weather today -> unsupported";

}  // namespace

GradeIntent classifyLook(const std::string& text, const CancellationToken& token, std::shared_ptr<LanguageModel> model) {
    if (!model) model = systemLanguageModel();
    if (model->availability() != ModelAvailability::available) throw Problem(kSimpler);
    LanguageRequest request;
    request.instructions = kInstructions;
    request.prompt = "Classify this phrase: " + text;
    // "unsupported" has no row in kLookTable, so that reply runs through the loop and ends in the
    // Problem below.
    request.answers = {"blackAndWhitePrint", "cinemaFilmStill", "dramaticNight", "softDaylight",
                       "trueToLife",         "warmSunlight",    "unsupported"};
    request.maximumTokens = 48;
    request.cancel = token;
    auto reply = std::make_shared<std::promise<std::optional<std::string>>>();
    auto answer = reply->get_future();
    // The callback shares ownership of the promise and must run only once: a second set_value
    // would throw.
    model->respond(std::move(request), [reply](std::optional<std::string> a) { reply->set_value(std::move(a)); });
    // Blocks this thread until the model replies. There is no time limit here; the one in
    // raceClassifier frees its caller, not this thread.
    std::optional<std::string> look = answer.get();
    // Checked before the reply is read, so a cancelled request ends as Cancelled and not as advice
    // to simplify the text.
    throwIfCancelled(token);
    if (look)
        for (const auto& [name, style] : kLookTable)
            if (*look == name) {
                GradeIntent intent;
                intent.style = style;
                return intent;
            }
    throw Problem(kSimpler);
}

}  // namespace kelmo
