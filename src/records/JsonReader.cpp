/*
 * Parses JSON text into one array of nodes plus one string that holds all keys and texts, and
 * builds the decode errors with their paths. JsonDocument::parse runs the library's event parser,
 * which calls the builder for each value, key and container end. The builder appends nodes in text
 * order and keeps a stack of open containers, so counts and end positions are filled in as parsing
 * goes on. A callback that returns false stops the parse, and its failure text ends up in the
 * thrown error.
 */
#include "records/JsonReader.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace kelmo {

namespace {
std::string describe(const std::string& reason, const std::string& path) {
    return path.empty() ? reason : path + ": " + reason;
}
}  // namespace

// The reason is kept apart from the full message so that within() can rebuild the message with a
// longer path instead of stacking prefixes.
JsonDecodeError::JsonDecodeError(const std::string& reason, std::string path)
    : std::runtime_error(describe(reason, path)), path_(std::move(path)), reason_(reason) {}

// Paths grow from the inside out: "radius" within "[2]" gives "[2].radius", and that within
// "masks" gets no dot because it starts with a bracket.
JsonDecodeError JsonDecodeError::within(std::string_view key) const {
    // Members join with a dot, list positions directly: "masks[2].radius".
    std::string outer(key);
    if (!path_.empty() && path_.front() != '[') outer += '.';
    return JsonDecodeError(reason_, outer + path_);
}

// Receives the parser's events and appends one node per value; containers note
// where they end, so readers can step over them.
struct JsonDocumentBuilder {
    using Json = nlohmann::json;
    using Node = JsonValue::Node;
    using Kind = JsonValue::Kind;

    // For {"a":[1,2]} the nodes are 0 object, 1 key, 2 array, 3 and 4 the numbers. The array has
    // count 2 and end 5, so a reader steps from node 2 straight to 5.
    JsonDocument& document;
    std::vector<std::uint32_t> open;  // indices of the containers not yet closed
    std::string failure;

    bool add(Kind kind) {
        if (!open.empty()) {
            Node& parent = document.nodes_[open.back()];
            // Only arrays count here; an object's count has already gone up in key(), and counting
            // again would double it.
            if (parent.kind == Kind::array) ++parent.count;
        }
        // Node positions are held in 32 bits, by JsonValue and by the stack of open containers.
        if (document.nodes_.size() >= std::numeric_limits<std::uint32_t>::max()) {
            failure = "too many values";
            return false;
        }
        Node node{};
        node.kind = kind;
        document.nodes_.push_back(node);
        return true;
    }
    bool addText(Kind kind, const std::string& text) {
        if (!add(kind)) return false;
        Node& node = document.nodes_.back();
        // Taken before the append, so it marks where this text starts. An offset stays valid when
        // the string reallocates, which a pointer would not.
        node.payload.offset = document.texts_.size();
        node.count = static_cast<std::uint32_t>(text.size());
        document.texts_ += text;
        return true;
    }
    bool begin(Kind kind) {
        // Tested before the push, so 512 open containers are allowed and the 513th fails.
        if (open.size() >= JsonDocument::kMaximumDepth) {
            failure = "nested too deeply";
            return false;
        }
        if (!add(kind)) return false;
        // An index rather than a reference, because later appends may move the nodes.
        open.push_back(static_cast<std::uint32_t>(document.nodes_.size() - 1));
        return true;
    }
    bool end() {
        // All nested values have been appended by now, so the node count is the index just after
        // the last of them. An empty container ends right after itself.
        document.nodes_[open.back()].payload.end = document.nodes_.size();
        open.pop_back();
        return true;
    }

    bool null() { return add(Kind::null); }
    bool boolean(bool value) {
        if (!add(Kind::boolean)) return false;
        // Booleans share the integer slot; JsonValue::boolean() reads it back as non-zero.
        document.nodes_.back().payload.integer = value ? 1 : 0;
        return true;
    }
    bool number_integer(Json::number_integer_t value) {
        if (!add(Kind::integer)) return false;
        document.nodes_.back().payload.integer = value;
        return true;
    }
    bool number_unsigned(Json::number_unsigned_t value) {
        if (!add(Kind::unsignedInteger)) return false;
        document.nodes_.back().payload.unsignedInteger = value;
        return true;
    }
    bool number_float(Json::number_float_t value, const Json::string_t&) {
        if (!add(Kind::floating)) return false;
        document.nodes_.back().payload.floating = value;
        return true;
    }
    bool string(Json::string_t& value) { return addText(Kind::string, value); }
    bool binary(Json::binary_t&) {
        failure = "binary data";
        return false;
    }
    bool start_object(std::size_t) { return begin(Kind::object); }
    bool key(Json::string_t& name) {
        // A key is stored as a text node before its value; the object counts members.
        ++document.nodes_[open.back()].count;
        // Pushed directly rather than through addText, so that a key is not counted as a value.
        // Readers rely on the value's node following at the next index.
        Node node{};
        node.kind = Kind::string;
        node.payload.offset = document.texts_.size();
        node.count = static_cast<std::uint32_t>(name.size());
        document.texts_ += name;
        document.nodes_.push_back(node);
        return true;
    }
    bool end_object() { return end(); }
    bool start_array(std::size_t) { return begin(Kind::array); }
    bool end_array() { return end(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
        failure = error.what();
        return false;
    }
};

JsonDocument JsonDocument::parse(std::string_view text) {
    // The builder fills this local document through a reference, so both must live until the parse
    // ends.
    JsonDocument document;
    // A compact record takes about one value per eight bytes.
    document.nodes_.reserve(text.size() / 8 + 4);
    document.texts_.reserve(text.size() / 2);
    JsonDocumentBuilder builder{document, {}, {}};
    const bool parsed = nlohmann::json::sax_parse(text.begin(), text.end(), &builder);
    // The builder's own reasons, such as too deep nesting, and the parser's syntax errors both
    // arrive through failure. Requiring a node ensures that root(), which is index 0, exists.
    if (!parsed || document.nodes_.empty())
        throw JsonDecodeError("not JSON" + (builder.failure.empty() ? std::string() : ": " + builder.failure));
    return document;
}

}  // namespace kelmo
