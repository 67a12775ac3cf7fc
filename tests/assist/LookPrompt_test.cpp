// The prompt entry: limits, the rules' result, and the race of a classifier against
// the time-out on a manual clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "assist/LookPrompt.h"
#include "platform/core/Problem.h"
#include "platform/language/LanguageModel.h"

namespace kelmo {
namespace {

using S = GradeIntent::Style;
// Both limits, on characters and on bytes, must answer with this same sentence, so a test cannot
// tell from the text which of the two was hit.
const std::string kShorten = "Shorten the description to 320 characters or fewer.";

std::string repeat(const std::string& piece, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += piece;
    return out;
}

// Folds every expected outcome into one string, so a test can compare success, a Problem's
// sentence and cancellation with a single EXPECT_EQ. The parsed result is dropped. Exceptions of
// other types pass through and fail the test.
std::string failureOf(const std::string& text, const LookPromptOptions& options = {},
                      const CancellationToken& token = CancellationToken::none()) {
    try {
        parseLookPromptNow(text, options, token);
        return "(no failure)";
    } catch (const Problem& p) {
        // A Problem without a message becomes an empty string, which matches none of the sentences
        // expected here.
        return p.message().value_or("");
    } catch (const Cancelled&) {
        return "(cancelled)";
    }
}

struct LimitCase {
    std::string text;
    bool passes;
};

// A prompt must keep both limits: 320 characters and 1,280 bytes. The byte limit is what four-byte
// text meets first once it has more than 320 code points.
TEST(LookPrompt, CountsCharactersAndBytes) {
    // Each text ends in a word the rules read, so a passing text has an effect.
    const LimitCase cases[] = {
        {repeat("a", 317) + " red", false},  // 321 one-byte characters
        {repeat("\xC3\xA9", 314) + " warm", true},                      // 314 two-byte + 5 = 319 characters
        {repeat("\xC3\xA9", 315) + " warm", true},                      // exactly 320 characters, 635 bytes
        {repeat("\xF0\x9D\x90\x80", 315) + " warm", true},              // four-byte letters, 320 characters, 1,265 bytes
        {repeat("\xF0\x9F\x87\xB3\xF0\x9F\x87\xB1", 200), false},       // 200 flags of eight bytes: 1,600 bytes
        {repeat("x", 10000), false},
    };
    for (const auto& c : cases) {
        std::string failure = failureOf(c.text);
        if (c.passes)
            EXPECT_EQ(failure, "(no failure)") << c.text.size() << " bytes";
        else
            EXPECT_EQ(failure, kShorten) << c.text.size() << " bytes";
    }
    // 320 four-byte characters are exactly 1,280 bytes and pass the limits (then ask for nothing).
    EXPECT_EQ(failureOf(repeat("\xF0\x9D\x90\x80", 320)), kLookPromptHint);
    // One character over the limit fails, while 320 two-byte characters pass it and then get the
    // hint, because no rule reads them. The hint therefore proves that the length check let the
    // text through.
    EXPECT_EQ(failureOf(repeat("a", 321)), kShorten);
    EXPECT_EQ(failureOf(repeat("\xC3\xA9", 320)), kLookPromptHint);
}

TEST(LookPrompt, RulesAloneWithTheModelOff) {
    auto result = parseLookPromptNow("  slightly warmer \n", {}, CancellationToken::none());
    // Plain "warmer" gives the same 0.55 in the tests below, so "slightly" must not change the
    // warmth itself.
    EXPECT_DOUBLE_EQ(result.intent.warmth, 0.55);
    EXPECT_DOUBLE_EQ(result.intent.strength, 0.5);
    EXPECT_FALSE(result.usedModel);
    // Blank text, a word without a rule, a scene only a model could read, control bytes, malformed
    // UTF-8 and emoji must all end in the hint, not in another error.
    for (const char* text : {"   ", "please", "a rainy morning", "\x01\x02\x7F", "\xFF\xFE\xC3", "\xF0\x9F\x98\x80\xF0\x9F\x98\x81"})
        EXPECT_EQ(failureOf(text), kLookPromptHint) << text;
    EXPECT_EQ(failureOf("crop it"), "Kelmo can adjust light, color and the look. Describe just those changes.");
}

TEST(LookPrompt, RunsOnThePool) {
    auto future = parseLookPrompt("golden", {}, CancellationToken());
    EXPECT_EQ(future.get().intent.style, S::golden);
    // The empty prompt must not throw from the call itself. The Problem is raised on the pool,
    // kept in the future and rethrown by get().
    auto failing = parseLookPrompt("", {}, CancellationToken());
    EXPECT_THROW(failing.get(), Problem);
}

TEST(LookPrompt, CancelledCallerBeforeTheChecks) {
    CancellationToken token;
    token.cancel();
    // "warmer" would succeed with a live token, so this result can come only from the
    // cancellation.
    EXPECT_EQ(failureOf("warmer", {}, token), "(cancelled)");
}

// A classifier that answers `style` after `delay` of real time, or when cancelled.
struct FakeClassifier {
    // Empty means the classifier throws a Problem instead of answering.
    std::optional<S> style;
    std::chrono::milliseconds delay{0};
    // Shared, because make() copies the whole struct into its lambda: the test's fake and each
    // classifier made from it count in the same place. Shared ownership also keeps the counter and
    // the flag alive for a classifier that is still running after its caller has its result.
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<bool>> sawCancel = std::make_shared<std::atomic<bool>>(false);

    LookClassifier make() const {
        return [*this](const std::string&, const CancellationToken& token) {
            ++*calls;
            auto until = std::chrono::steady_clock::now() + delay;
            while (std::chrono::steady_clock::now() < until) {
                // The token is looked at about once a millisecond, so a cancelled 60-second fake
                // stops almost at once. With a delay of 0 the loop body never runs and the token
                // is not read.
                if (token.isCancelled()) {
                    *sawCancel = true;
                    throw Cancelled{};
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (!style) throw Problem("Try a simpler description of the light, color or look.");
            // Only the style is set, so any warmth in a merged result must have come from the
            // rules.
            GradeIntent intent;
            intent.style = *style;
            return intent;
        };
    }
};

// The nine seconds are counted on the test's own clock, so they pass only when the test advances
// it. The options hold a bare pointer, so the clock must outlive the parse.
LookPromptOptions withModel(const FakeClassifier& fake, Clock* clock) {
    LookPromptOptions options;
    options.allowModel = true;
    options.classifier = fake.make();
    options.timeout = seconds(9);
    options.clock = clock;
    return options;
}

TEST(LookPrompt, ClassifierWins) {
    ManualClock clock;
    FakeClassifier fake{S::cinematic};
    // The two sources are merged: the rules read "warmer" and supply 0.55, and the classifier
    // supplies the style for the rest of the phrase.
    auto result = parseLookPromptNow("warmer, feel like a western", withModel(fake, &clock), CancellationToken());
    EXPECT_EQ(result.intent.style, S::cinematic);
    EXPECT_DOUBLE_EQ(result.intent.warmth, 0.55);
    EXPECT_TRUE(result.usedModel);
}

TEST(LookPrompt, RoutesThatNeverAskTheModel) {
    ManualClock clock;
    FakeClassifier fake{S::mono};
    // The three prompts share these options, so the count of 0 at the end covers them all. Had the
    // fake been asked, its mono answer would have shown up as a style or as a missing failure.
    auto options = withModel(fake, &clock);
    EXPECT_EQ(parseLookPromptNow("golden, feel like summer", options, CancellationToken()).intent.style, S::golden);
    EXPECT_EQ(failureOf("rainy/foggy mood", options), kLookPromptHint);
    EXPECT_EQ(failureOf("keep the colors", options), kLookPromptHint);
    EXPECT_EQ(*fake.calls, 0);
}

TEST(LookPrompt, BlackAndWhiteAnswerAgainstMoreColor) {
    ManualClock clock;
    FakeClassifier fake{S::mono};
    // The clash appears only after the model has answered: the rules take "more color" from the
    // text, and the fake then adds mono.
    EXPECT_EQ(failureOf("more color, feel like an old photo", withModel(fake, &clock)),
              "Choose black and white or a colorful look.");
}

TEST(LookPrompt, UnsupportedAnswerLeavesTheRules) {
    ManualClock clock;
    FakeClassifier fake{std::nullopt};
    // The classifier's Problem must not reach the caller while the rules have found something.
    auto result = parseLookPromptNow("warmer, feel like a western", withModel(fake, &clock), CancellationToken());
    EXPECT_EQ(result.intent.style, S::current);
    EXPECT_FALSE(result.usedModel);
    // Here the rules find nothing either, and the caller gets the hint, not the classifier's own
    // sentence. The count of 2 shows that the model was asked both times.
    EXPECT_EQ(failureOf("a rainy morning", withModel(fake, &clock)), kLookPromptHint);
    EXPECT_EQ(*fake.calls, 2);
}

TEST(LookPrompt, TimeOutBeatsASlowClassifier) {
    ManualClock clock;
    FakeClassifier fake{S::cinematic, std::chrono::milliseconds(60000)};
    auto future = parseLookPrompt("warmer, feel like a western", withModel(fake, &clock), CancellationToken());
    while (*fake.calls == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Real time alone must not end the race, since the manual clock still stands at its start. The
    // next step stops at 8.9 of 9 seconds, and the last one brings it to 9.1.
    EXPECT_EQ(future.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    clock.advance(seconds(8.9));
    EXPECT_EQ(future.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    clock.advance(seconds(0.2));
    auto result = future.get();
    EXPECT_EQ(result.intent.style, S::current);
    EXPECT_DOUBLE_EQ(result.intent.warmth, 0.55);
    EXPECT_FALSE(result.usedModel);
    // The future can be ready before the losing classifier notices its cancelled token, so the
    // flag is polled for up to 1,000 one-millisecond sleeps.
    for (int i = 0; i < 1000 && !*fake.sawCancel; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(*fake.sawCancel);
}

TEST(LookPrompt, CancellingTheCallerDuringTheRace) {
    ManualClock clock;
    FakeClassifier fake{S::cinematic, std::chrono::milliseconds(60000)};
    CancellationToken token;
    auto future = parseLookPrompt("a rainy morning", withModel(fake, &clock), token);
    while (*fake.calls == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The clock never moves in this test, so the time-out cannot end the race. The caller must see
    // Cancelled, not the hint this prompt gets when the model fails.
    token.cancel();
    EXPECT_THROW(future.get(), Cancelled);
    for (int i = 0; i < 1000 && !*fake.sawCancel; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(*fake.sawCancel);
}

// A language model that answers with a fixed name.
class FixedModel : public LanguageModel {
public:
    explicit FixedModel(std::optional<std::string> answer) : answer_(std::move(answer)) {}
    ModelAvailability availability() const override { return ModelAvailability::available; }
    // Replies before returning, on the calling thread, so `last` is already filled when
    // classifyLook comes back or throws.
    void respond(LanguageRequest request, Reply reply) override {
        last = request;
        reply(answer_);
    }
    LanguageRequest last;

private:
    std::optional<std::string> answer_;
};

TEST(ClassifyLook, LinuxHasNoModel) {
    try {
        classifyLook("the gloom of a storm", CancellationToken::none());
        // Reached only when no Problem was thrown. FAIL() records the failure and returns, so the
        // handler below does not catch it.
        FAIL();
    } catch (const Problem& p) {
        EXPECT_EQ(p.message().value_or(""), "Try a simpler description of the light, color or look.");
    }
}

TEST(ClassifyLook, MapsTheModelsAnswer) {
    // Names must match exactly: "trueToLife" is natural, but "TrueToLife" is refused.
    // "unsupported" is one of the answers offered to the model, yet it ends in a Problem as well.
    const std::pair<const char*, std::optional<S>> table[] = {
        {"trueToLife", S::natural},  {"cinemaFilmStill", S::cinematic}, {"warmSunlight", S::golden},
        {"softDaylight", S::airy},   {"dramaticNight", S::moody},      {"blackAndWhitePrint", S::mono},
        {"unsupported", std::nullopt}, {"TrueToLife", std::nullopt},
    };
    for (const auto& [answer, style] : table) {
        auto model = std::make_shared<FixedModel>(answer);
        if (style) {
            GradeIntent intent = classifyLook("storm", CancellationToken::none(), model);
            GradeIntent want;
            want.style = *style;
            // Compares the whole intent, so the classifier may set nothing but the style.
            EXPECT_EQ(intent, want) << answer;
        } else {
            EXPECT_THROW(classifyLook("storm", CancellationToken::none(), model), Problem) << answer;
        }
        EXPECT_EQ(model->last.prompt, "Classify this phrase: storm");
        // Pins the instructions by length alone, so rewording them to another length fails here.
        // The request is checked for refused answers too.
        EXPECT_EQ(model->last.instructions.size(), 603u);
        EXPECT_EQ(model->last.maximumTokens, 48);
        EXPECT_EQ(model->last.answers.back(), "unsupported");
    }
}

}  // namespace
}  // namespace kelmo
