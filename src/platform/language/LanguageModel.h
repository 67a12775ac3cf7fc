#pragma once
// An on-device language model, asked to pick one answer from a closed list. The help
// sheet and the look classifier ask through this face; the machine's model is the
// one `systemLanguageModel` returns, and tests plug in their own.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dispatch/Cancellation.h"

namespace kelmo {

// Whether the model can answer now, or why not.
enum class ModelAvailability { available, deviceNotEligible, notEnabled, notReady, unavailable };

struct LanguageRequest {
    std::string instructions;          // fixed for the session, never shown
    std::string prompt;                // the user's text
    std::vector<std::string> answers;  // the closed list the answer is chosen from
    int maximumTokens = 64;            // the answer's token limit
    CancellationToken cancel;          // cancelling it abandons the request
};

class LanguageModel {
public:
    // The answer, or none when the request failed. May be called on any thread, once.
    using Reply = std::function<void(std::optional<std::string> answer)>;

    virtual ~LanguageModel() = default;
    virtual ModelAvailability availability() const = 0;
    // Starts one request, in a session of its own; `reply` runs when it ends (also
    // when it fails or is cancelled).
    virtual void respond(LanguageRequest request, Reply reply) = 0;
};

// The machine's model. Linux offers none: it reports `unavailable` and fails every request.
std::shared_ptr<LanguageModel> systemLanguageModel();

}  // namespace kelmo
