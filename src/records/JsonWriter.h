#pragma once
// The one JSON writer of every saved record: compact text, members in the order the
// record writes them, "/" written as "\/", numbers as the shortest text that reads
// back to the same double. A number that is not finite, or a text that is not UTF-8,
// cannot be written and fails with JsonEncodeError.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kelmo {

// A record that cannot be written as JSON.
class JsonEncodeError : public std::runtime_error {
public:
    explicit JsonEncodeError(const std::string& reason) : std::runtime_error(reason) {}
};

class JsonWriter {
public:
    JsonWriter() = default;
    // Appends to text that is already there (the caller's buffer, moved in).
    explicit JsonWriter(std::string buffer) : out_(std::move(buffer)) {}

    void beginObject();
    void endObject();
    // The next value is this member's.
    void key(std::string_view name);
    void beginArray();
    void endArray();

    void value(double number);
    void value(std::int64_t number);
    void value(std::uint64_t number);
    void value(bool flag);
    void value(std::string_view text);
    void null();

    const std::string& text() const { return out_; }
    std::string take() { return std::move(out_); }

private:
    void beginValue();
    void appendString(std::string_view text);
    template <class Integer>
    void appendInteger(Integer number);

    std::string out_;
    bool comma_ = false;     // a value was written at this level: the next one needs a ","
    bool afterKey_ = false;  // the next value belongs to the key just written
};

}  // namespace kelmo
