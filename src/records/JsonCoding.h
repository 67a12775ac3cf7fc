#pragma once
// Strict JSON coding shared by every saved record, on the one writer and the one
// reader (records/JsonWriter.h, records/JsonReader.h).
//
// Reading: a required key that is missing, null or of the wrong type fails the
// decode; an optional key that is missing or null gives an absent value, but a
// present value of the wrong type still fails. Numbers never change kind
// silently: a number with a fraction does not read as an integer, a Boolean or
// a text never reads as a number. Keys a record does not know are ignored.
//
// Writing: optional values are written only when present (never as null), and a
// number that is not finite fails the encode instead of being written as null.
//
// A record plugs in with two free functions found by argument-dependent lookup,
// `void writeJson(JsonWriter&, const T&)` and `void readJson(JsonValue, T&)`
// (which decodes into a default-made value); records/JsonFields.h builds both from
// a table of the record's fields.
#include "platform/core/Date.h"
#include "platform/core/PersistentVector.h"
#include "platform/core/Url.h"
#include "records/JsonReader.h"
#include "records/JsonWriter.h"
#include "records/Uuid.h"

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace kelmo {

namespace coding {
// Any integer in range; a number with a fraction, or a non-number, fails.
std::int64_t readInteger(JsonValue value, std::int64_t minimum, std::int64_t maximum);
std::uint64_t readUnsigned(JsonValue value);
// The value must be a JSON object (a record).
void expectObject(JsonValue value);
}  // namespace coding

// --- Single values -----------------------------------------------------------------
void readJson(JsonValue value, double& out);
void readJson(JsonValue value, bool& out);
void readJson(JsonValue value, std::string& out);
// URLs are stored as their absolute string ("file:///Users/a/b.mov").
void readJson(JsonValue value, Url& out);
// Identifiers are stored upper case; either case reads.
void readJson(JsonValue value, Uuid& out);
// Dates as seconds since 2001-01-01 00:00:00 UTC.
void readJson(JsonValue value, Date& out);

template <class T>
std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>> readJson(JsonValue value, T& out) {
    if constexpr (std::is_same_v<T, std::uint64_t> || std::is_same_v<T, unsigned long long> ||
                  (std::is_unsigned_v<T> && sizeof(T) == 8)) {
        out = static_cast<T>(coding::readUnsigned(value));
    } else {
        out = static_cast<T>(coding::readInteger(value, static_cast<std::int64_t>(std::numeric_limits<T>::min()),
                                                 static_cast<std::int64_t>(std::numeric_limits<T>::max())));
    }
}

inline void writeJson(JsonWriter& writer, double value) { writer.value(value); }
inline void writeJson(JsonWriter& writer, bool value) { writer.value(value); }
inline void writeJson(JsonWriter& writer, const std::string& value) { writer.value(std::string_view(value)); }
inline void writeJson(JsonWriter& writer, const Url& value) { writer.value(std::string_view(value.string())); }
inline void writeJson(JsonWriter& writer, const Uuid& value) { writer.value(std::string_view(value.string())); }
inline void writeJson(JsonWriter& writer, const Date& value) { writer.value(value.sinceReferenceDate); }

template <class T>
std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>> writeJson(JsonWriter& writer, T value) {
    if constexpr (std::is_signed_v<T>) writer.value(static_cast<std::int64_t>(value));
    else writer.value(static_cast<std::uint64_t>(value));
}

// --- Lists, tables and optional values -------------------------------------------------
template <class T>
void writeJson(JsonWriter& writer, const std::vector<T>& values);
template <class T>
void readJson(JsonValue value, std::vector<T>& out);
// A shared list is the same JSON list as a vector.
template <class T>
void writeJson(JsonWriter& writer, const PersistentVector<T>& values);
template <class T>
void readJson(JsonValue value, PersistentVector<T>& out);
// A table from text to a value is a JSON object; its keys come in the table's order.
template <class V, class Less>
void writeJson(JsonWriter& writer, const std::map<std::string, V, Less>& table);
template <class V, class Less>
void readJson(JsonValue value, std::map<std::string, V, Less>& out);
// Null reads as absent; an absent value writes as null (records leave such members out).
template <class T>
void writeJson(JsonWriter& writer, const std::optional<T>& value);
template <class T>
void readJson(JsonValue value, std::optional<T>& out);

template <class T>
void writeJson(JsonWriter& writer, const std::vector<T>& values) {
    writer.beginArray();
    for (const auto& v : values) writeJson(writer, v);
    writer.endArray();
}

template <class T>
void readJson(JsonValue value, std::vector<T>& out) {
    if (!value.isArray()) throw JsonDecodeError("expected a list");
    out.clear();
    out.reserve(value.size());
    value.forEachElement([&](std::size_t index, JsonValue element) {
        try {
            readJson(element, out.emplace_back());
        } catch (const JsonDecodeError& error) {
            throw error.within("[" + std::to_string(index) + "]");
        }
    });
}

template <class T>
void writeJson(JsonWriter& writer, const PersistentVector<T>& values) {
    writer.beginArray();
    for (const auto& v : values) writeJson(writer, v);
    writer.endArray();
}

template <class T>
void readJson(JsonValue value, PersistentVector<T>& out) {
    std::vector<T> read;
    readJson(value, read);
    out = PersistentVector<T>(std::move(read));
}

template <class V, class Less>
void writeJson(JsonWriter& writer, const std::map<std::string, V, Less>& table) {
    writer.beginObject();
    for (const auto& [name, v] : table) {
        writer.key(name);
        writeJson(writer, v);
    }
    writer.endObject();
}

template <class V, class Less>
void readJson(JsonValue value, std::map<std::string, V, Less>& out) {
    if (!value.isObject()) throw JsonDecodeError("expected an object");
    out.clear();
    value.forEachMember([&](std::string_view key, JsonValue member) {
        V read{};
        try {
            readJson(member, read);
        } catch (const JsonDecodeError& error) {
            throw error.within(key);
        }
        out.insert_or_assign(std::string(key), std::move(read));  // a repeated key: the last one wins
    });
}

template <class T>
void writeJson(JsonWriter& writer, const std::optional<T>& value) {
    if (value) writeJson(writer, *value);
    else writer.null();
}

template <class T>
void readJson(JsonValue value, std::optional<T>& out) {
    if (value.isNull()) {
        out.reset();
        return;
    }
    readJson(value, out.emplace());
}

// --- Whole texts -------------------------------------------------------------------------
// The JSON text of a value; throws JsonEncodeError.
template <class T>
std::string encodeJson(const T& value) {
    JsonWriter writer;
    writeJson(writer, value);
    return writer.take();
}

// A value from a parsed JSON value, or from a whole JSON text; throws JsonDecodeError.
template <class T>
T decodeJson(JsonValue value) {
    T out{};
    readJson(value, out);
    return out;
}

template <class T>
T decodeJson(std::string_view text) {
    const JsonDocument document = JsonDocument::parse(text);
    return decodeJson<T>(document.root());
}

// An enumeration stored by name: `fromName` gives the case for a text, or none.
template <class E, class FromName>
void readJsonName(JsonValue value, E& out, FromName fromName, std::string_view what) {
    if (!value.isString()) throw JsonDecodeError("expected a text");
    const auto found = fromName(value.string());
    if (!found) throw JsonDecodeError("\"" + std::string(value.string()) + "\" is not " + std::string(what));
    out = *found;
}

}  // namespace kelmo
