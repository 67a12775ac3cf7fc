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

// The sentence a failure carries for the user: the description of the exception it
// holds (empty for none, or for an exception without one).
inline std::string describeFailure(const std::exception_ptr& failure) {
    if (!failure) return {};
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return {};
    }
}

}  // namespace kelmo
