#pragma once
// The one error value of the whole program: it carries the finished sentence that
// the user sees, and callers show it unchanged.
#include <exception>
#include <optional>
#include <string>

namespace kelmo {

class Problem : public std::exception {
public:
    Problem() = default;
    explicit Problem(std::string message) : message_(std::move(message)) {}

    // The finished sentence, when the failure has one.
    const std::optional<std::string>& message() const noexcept { return message_; }
    // The user-facing description is exactly the message (empty when there is none).
    const char* what() const noexcept override { return message_ ? message_->c_str() : ""; }

    bool operator==(const Problem& other) const { return message_ == other.message_; }

private:
    std::optional<std::string> message_;
};

}  // namespace kelmo
