#pragma once
// The prompt entry: the one road from a typed look description to a GradeIntent.
// It checks the length, runs the rule parser and, only when the caller allows it,
// races an on-device look classifier against a time-out. Every caller in the program
// passes the model off; on Linux the classifier fails at once anyway.
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "assist/GradeIntent.h"
#include "platform/dispatch/Cancellation.h"
#include "platform/dispatch/Clock.h"

namespace kelmo {

class LanguageModel;
class ThreadPool;

struct LookPromptResult {
    GradeIntent intent;
    bool usedModel = false;  // the style came from the classifier
};

// Names the look of a text: an intent with only a style, or a throw (Problem, or
// Cancelled once `token` is cancelled). Called on a pool thread; it should return
// soon after `token` is cancelled.
using LookClassifier = std::function<GradeIntent(const std::string& text, const CancellationToken& token)>;

struct LookPromptOptions {
    bool allowModel = false;                  // whether the classifier may be consulted
    Clock::Duration timeout = seconds(9);     // how long its answer is awaited
    LookClassifier classifier;                // callers pass classifyLook
    Clock* clock = nullptr;                   // the time-out's clock; the machine's when null
};

// The limits of a prompt: user-perceived characters and UTF-8 bytes.
inline constexpr std::size_t kLookPromptCharacters = 320;
inline constexpr std::size_t kLookPromptBytes = 1280;

// The hint shown when a prompt asks for nothing gradeable.
inline constexpr const char* kLookPromptHint =
    "Try a color or light change like \xE2\x80\x9Cslightly warmer\xE2\x80\x9D or \xE2\x80\x9Clift shadows and soften "
    "highlights\xE2\x80\x9D.";

// The entry on the shared pool: the future yields the result or rethrows a Problem,
// or Cancelled when `token` is cancelled before the checks or when the race is decided.
std::future<LookPromptResult> parseLookPrompt(std::string text, LookPromptOptions options,
                                              CancellationToken token);
// The same on the calling thread (for callers already off the main thread).
LookPromptResult parseLookPromptNow(const std::string& text, const LookPromptOptions& options,
                                    const CancellationToken& token);

// The on-device look classifier over `model` (the machine's when null): an intent
// whose style is the classified look, or a Problem ("Try a simpler description of the
// light, color or look.") when the model is unavailable or names no look.
GradeIntent classifyLook(const std::string& text, const CancellationToken& token,
                         std::shared_ptr<LanguageModel> model = nullptr);

}  // namespace kelmo
