/*
 * Builds compact JSON text in one growing string, appending as each call arrives. Two flags carry
 * the state between calls: comma_ says that something precedes at the current level, afterKey_
 * that a key waits for its value. Each value, object and array starts through beginValue(), which
 * turns the flags into a separator or none. No stack of open levels is kept, so the caller must
 * pair begin and end calls and write a key before each member's value.
 */
#include "records/JsonWriter.h"

#include <charconv>
#include <cmath>

namespace kelmo {

namespace {

// Bytes that a JSON text writes escaped: controls, the quote, the backslash and
// the slash (written "\/", as the platform's encoder does).
constexpr bool needsEscape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\' || c == '/'; }

// Length of the valid UTF-8 sequence starting at `p` (at most `left` bytes), or 0.
std::size_t utf8Length(const unsigned char* p, std::size_t left) {
    const unsigned char b = p[0];
    std::size_t length;
    char32_t code;
    if (b < 0xC2) return 0;  // continuation bytes and overlong two-byte starts
    if (b < 0xE0) length = 2, code = b & 0x1F;
    else if (b < 0xF0) length = 3, code = b & 0x0F;
    else if (b < 0xF5) length = 4, code = b & 0x07;
    else return 0;
    if (left < length) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((p[k] & 0xC0) != 0x80) return 0;
        code = (code << 6) | (p[k] & 0x3F);
    }
    // Three bytes could also spell code points below 0x800, which have a shorter form, and the
    // UTF-16 surrogates; neither is valid UTF-8. E0 80 80 decodes to 0, for instance, and is
    // refused.
    if (length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) return 0;
    if (length == 4 && (code < 0x10000 || code > 0x10FFFF)) return 0;
    return length;
}

}  // namespace

void JsonWriter::beginValue() {
    // key() has already settled the comma for this member, so its value only uses up the flag.
    if (afterKey_) afterKey_ = false;
    else if (comma_) out_ += ',';
}

void JsonWriter::beginObject() {
    beginValue();
    out_ += '{';
    comma_ = false;
}

void JsonWriter::endObject() {
    out_ += '}';
    // The closed object is itself a value of the level around it, so whatever follows there needs
    // a comma. This is why no saved outer state is needed.
    comma_ = true;
}

void JsonWriter::key(std::string_view name) {
    if (comma_) out_ += ',';
    appendString(name);
    out_ += ':';
    comma_ = false;
    afterKey_ = true;
}

void JsonWriter::beginArray() {
    beginValue();
    out_ += '[';
    comma_ = false;
}

void JsonWriter::endArray() {
    out_ += ']';
    comma_ = true;
}

void JsonWriter::value(double number) {
    // NaN and infinity have no JSON form. The check comes before beginValue(), so a refused number
    // leaves the text and the flags as they were.
    if (!std::isfinite(number)) throw JsonEncodeError("number is not finite");
    beginValue();
    char buffer[32];
    // The shortest text that reads back as the same double; whole numbers without
    // a fraction ("3", not "3.0").
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, number).ptr;
    out_.append(buffer, end);
    comma_ = true;
}

void JsonWriter::value(std::int64_t number) { appendInteger(number); }
void JsonWriter::value(std::uint64_t number) { appendInteger(number); }

template <class Integer>
void JsonWriter::appendInteger(Integer number) {
    beginValue();
    // The longest 64-bit integers take 20 characters, as -9223372036854775808 does, so to_chars
    // always has room.
    char buffer[24];
    out_.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, number).ptr);
    comma_ = true;
}

void JsonWriter::value(bool flag) {
    beginValue();
    out_ += flag ? "true" : "false";
    comma_ = true;
}

void JsonWriter::value(std::string_view text) {
    beginValue();
    appendString(text);
    comma_ = true;
}

void JsonWriter::null() {
    beginValue();
    out_ += "null";
    comma_ = true;
}

void JsonWriter::appendString(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    out_ += '"';
    std::size_t run = 0;  // start of the bytes not yet copied
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80 && !needsEscape(c)) {
            ++i;
            continue;
        }
        if (c >= 0x80) {
            const std::size_t length = utf8Length(p + i, n - i);
            // The opening quote and any part before an earlier escape are already in out_ here, so
            // after this error the text stays incomplete.
            if (length == 0) throw JsonEncodeError("text is not UTF-8");
            i += length;
            continue;
        }
        // Bytes that need no escape, whole UTF-8 sequences included, are copied in one piece only
        // when an escape or the end of the text is reached.
        out_.append(text.data() + run, i - run);
        switch (c) {
            case '"': out_ += "\\\""; break;
            case '\\': out_ += "\\\\"; break;
            case '/': out_ += "\\/"; break;
            case '\b': out_ += "\\b"; break;
            case '\f': out_ += "\\f"; break;
            case '\n': out_ += "\\n"; break;
            case '\r': out_ += "\\r"; break;
            case '\t': out_ += "\\t"; break;
            default:
                // Only controls without a short form get here: 0x1F becomes a "u" escape ending in
                // 001f.
                out_ += "\\u00";
                out_ += kHex[c >> 4];
                out_ += kHex[c & 0xF];
        }
        run = ++i;
    }
    out_.append(text.data() + run, n - run);
    out_ += '"';
}

}  // namespace kelmo
