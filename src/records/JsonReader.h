#pragma once
// Reading JSON text for the saved records. The text is parsed once by the JSON
// library's event parser into a flat, read-only list of values (no tree of
// allocated nodes); the records' decoders then walk it. Objects keep their members
// in the order of the text, so a decoder sees duplicate keys in turn (the last one
// wins) and skips members it does not know without looking inside them.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kelmo {

// Stored JSON that is not JSON, or does not have the shape of the record it should
// hold. The message names the path to the offending value; the reader of the
// enclosing document decides what, if anything, to tell the user.
class JsonDecodeError : public std::runtime_error {
public:
    explicit JsonDecodeError(const std::string& reason, std::string path = {});
    // The same failure seen one level further out, under `key` (a member name or "[3]").
    JsonDecodeError within(std::string_view key) const;

    const std::string& path() const noexcept { return path_; }  // "masks[2].radius"
    const std::string& reason() const noexcept { return reason_; }  // "missing"

private:
    std::string path_;
    std::string reason_;
};

class JsonDocument;

// One value of a parsed document; valid while its document lives. Cheap to copy.
class JsonValue {
public:
    enum class Kind : std::uint8_t { null, boolean, integer, unsignedInteger, floating, string, object, array };

    Kind kind() const { return node().kind; }
    bool isNull() const { return kind() == Kind::null; }
    bool isNumber() const {
        const Kind k = kind();
        return k == Kind::integer || k == Kind::unsignedInteger || k == Kind::floating;
    }
    bool isObject() const { return kind() == Kind::object; }
    bool isArray() const { return kind() == Kind::array; }
    bool isString() const { return kind() == Kind::string; }
    bool isBoolean() const { return kind() == Kind::boolean; }

    // Each accessor expects its kind (checked by the caller).
    bool boolean() const { return node().payload.integer != 0; }
    std::int64_t integer() const { return node().payload.integer; }
    std::uint64_t unsignedInteger() const { return node().payload.unsignedInteger; }
    double floating() const { return node().payload.floating; }
    // Any number as a double.
    double number() const;
    std::string_view string() const;

    // Members of an object or elements of an array.
    std::size_t size() const { return node().count; }

    // Calls `visit(std::string_view key, JsonValue value)` for each member, in order.
    template <class Visit>
    void forEachMember(Visit&& visit) const;
    // Calls `visit(std::size_t index, JsonValue value)` for each element, in order.
    template <class Visit>
    void forEachElement(Visit&& visit) const;

private:
    friend class JsonDocument;
    friend struct JsonDocumentBuilder;
    struct Node {
        Kind kind;
        std::uint32_t count;  // members or elements; the length of a text
        union {
            std::int64_t integer;
            std::uint64_t unsignedInteger;
            double floating;
            std::uint64_t offset;  // of a text in the document's text store
            std::uint64_t end;     // of a container: the index just after its last value
        } payload;
    };
    JsonValue(const JsonDocument* document, std::uint32_t index) : document_(document), index_(index) {}
    const Node& node() const;
    std::uint32_t next(std::uint32_t index) const;

    const JsonDocument* document_;
    std::uint32_t index_;
};

class JsonDocument {
public:
    // The deepest nesting of objects and arrays a document may have.
    static constexpr std::size_t kMaximumDepth = 512;

    // Parses one JSON text (UTF-8, nothing after the value). Throws JsonDecodeError
    // for text that is not JSON or is nested deeper than kMaximumDepth.
    static JsonDocument parse(std::string_view text);

    JsonValue root() const { return JsonValue(this, 0); }

private:
    friend class JsonValue;
    friend struct JsonDocumentBuilder;
    std::vector<JsonValue::Node> nodes_;
    std::string texts_;
};

inline const JsonValue::Node& JsonValue::node() const { return document_->nodes_[index_]; }

inline std::uint32_t JsonValue::next(std::uint32_t index) const {
    const Node& n = document_->nodes_[index];
    return n.kind == Kind::object || n.kind == Kind::array ? static_cast<std::uint32_t>(n.payload.end) : index + 1;
}

inline std::string_view JsonValue::string() const {
    const Node& n = node();
    return {document_->texts_.data() + n.payload.offset, n.count};
}

inline double JsonValue::number() const {
    switch (kind()) {
        case Kind::integer: return static_cast<double>(integer());
        case Kind::unsignedInteger: return static_cast<double>(unsignedInteger());
        default: return floating();
    }
}

template <class Visit>
void JsonValue::forEachMember(Visit&& visit) const {
    const std::uint32_t count = node().count;
    std::uint32_t at = index_ + 1;
    for (std::uint32_t member = 0; member < count; ++member) {
        const JsonValue key(document_, at);
        const JsonValue value(document_, at + 1);
        visit(key.string(), value);
        at = next(at + 1);
    }
}

template <class Visit>
void JsonValue::forEachElement(Visit&& visit) const {
    const std::uint32_t count = node().count;
    std::uint32_t at = index_ + 1;
    for (std::uint32_t element = 0; element < count; ++element) {
        visit(static_cast<std::size_t>(element), JsonValue(document_, at));
        at = next(at);
    }
}

}  // namespace kelmo
