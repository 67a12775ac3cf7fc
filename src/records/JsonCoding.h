#pragma once
// Strict JSON coding shared by every saved record.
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
// Records plug in with the usual free functions found by argument-dependent
// lookup: `void to_json(nlohmann::json&, const T&)` and
// `void from_json(const nlohmann::json&, T&)` (or an nlohmann::adl_serializer
// specialisation for a type without a default constructor).
#include "records/Uuid.h"
#include "platform/core/PersistentVector.h"
#include "platform/core/Url.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <type_traits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kelmo {

// Stored JSON that does not have the shape of the record it should hold. The
// message names the path to the offending value; the reader of the enclosing
// document decides what, if anything, to tell the user.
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

// A record that cannot be written as JSON (a number that is not finite).
class JsonEncodeError : public std::runtime_error {
public:
    explicit JsonEncodeError(const std::string& reason) : std::runtime_error(reason) {}
};

namespace coding {

using Json = nlohmann::json;

// The value itself must be a JSON object (a record); returns it.
const Json& expectObject(const Json& value);

// Strict readers of single values.
double readDouble(const Json& value);
bool readBool(const Json& value);
std::string readString(const Json& value);
// Any integer in range; a number with a fraction, or a non-number, fails.
std::int64_t readInteger(const Json& value, std::int64_t minimum, std::int64_t maximum);

// A double ready to be written; throws JsonEncodeError when it is not finite.
double finiteForWriting(double value);

// How one kind of value is read and written. Records use their to_json/from_json.
template <class T, class Enable = void>
struct Coder {
    static T decode(const Json& value) { return value.template get<T>(); }
    static Json encode(const T& value) { return Json(value); }
};

// Enumerations are stored by name. Calling their to_json/from_json directly makes a
// missing coding a compile error instead of the JSON library's silent fallback to
// the enumeration's number.
template <class T>
struct Coder<T, std::enable_if_t<std::is_enum_v<T>>> {
    static T decode(const Json& value) {
        T out{};
        from_json(value, out);
        return out;
    }
    static Json encode(T value) {
        Json out;
        to_json(out, value);
        return out;
    }
};

template <>
struct Coder<double> {
    static double decode(const Json& value) { return readDouble(value); }
    static Json encode(double value) { return Json(finiteForWriting(value)); }
};

template <>
struct Coder<bool> {
    static bool decode(const Json& value) { return readBool(value); }
    static Json encode(bool value) { return Json(value); }
};

template <>
struct Coder<std::string> {
    static std::string decode(const Json& value) { return readString(value); }
    static Json encode(const std::string& value) { return Json(value); }
};

template <class T>
struct Coder<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static T decode(const Json& value) {
        static_assert(sizeof(T) < sizeof(std::int64_t) || std::is_signed_v<T>,
                      "64-bit unsigned fields are not supported");
        return static_cast<T>(readInteger(value, static_cast<std::int64_t>(std::numeric_limits<T>::min()),
                                          static_cast<std::int64_t>(std::numeric_limits<T>::max())));
    }
    static Json encode(T value) { return Json(value); }
};

// URLs are stored as their absolute string ("file:///Users/a/b.mov").
template <>
struct Coder<Url> {
    static Url decode(const Json& value);
    static Json encode(const Url& value) { return Json(value.string()); }
};

// Identifiers are stored upper case; either case reads.
template <>
struct Coder<Uuid> {
    static Uuid decode(const Json& value);
    static Json encode(const Uuid& value) { return Json(value.string()); }
};

template <class T>
struct Coder<std::vector<T>> {
    static std::vector<T> decode(const Json& value) {
        if (!value.is_array()) throw JsonDecodeError("expected a list");
        std::vector<T> out;
        out.reserve(value.size());
        for (std::size_t i = 0; i < value.size(); ++i) {
            try {
                out.push_back(Coder<T>::decode(value[i]));
            } catch (const JsonDecodeError& error) {
                throw error.within("[" + std::to_string(i) + "]");
            }
        }
        return out;
    }
    template <class List>
    static Json encode(const List& values) {
        Json out = Json::array();
        for (const auto& v : values) out.push_back(Coder<T>::encode(v));
        return out;
    }
};

// A shared list is written and read as the same JSON list as a vector.
template <class T>
struct Coder<PersistentVector<T>> {
    static PersistentVector<T> decode(const Json& value) { return PersistentVector<T>(Coder<std::vector<T>>::decode(value)); }
    static Json encode(const PersistentVector<T>& values) { return Coder<std::vector<T>>::encode(values); }
};

// A value of T from the raw JSON, with the strict rules above.
template <class T>
T decode(const Json& value) {
    return Coder<T>::decode(value);
}

template <class T>
Json encode(const T& value) {
    return Coder<T>::encode(value);
}

// The member `key` of a record object; missing or null fails.
template <class T>
T required(const Json& object, std::string_view key) {
    const auto it = object.find(key);
    if (it == object.end()) throw JsonDecodeError("missing", std::string(key));
    if (it->is_null()) throw JsonDecodeError("null", std::string(key));
    try {
        return Coder<T>::decode(*it);
    } catch (const JsonDecodeError& error) {
        throw error.within(key);
    }
}

// The member `key` of a record object; missing or null gives none.
template <class T>
std::optional<T> optional(const Json& object, std::string_view key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    try {
        return Coder<T>::decode(*it);
    } catch (const JsonDecodeError& error) {
        throw error.within(key);
    }
}

// Writes `key` into a record object.
template <class T>
void put(Json& object, std::string_view key, const T& value) {
    try {
        object[std::string(key)] = Coder<T>::encode(value);
    } catch (const JsonEncodeError& error) {
        throw JsonEncodeError(std::string(key) + ": " + error.what());
    }
}

// Writes `key` only when the value is present.
template <class T>
void putOptional(Json& object, std::string_view key, const std::optional<T>& value) {
    if (value) put(object, key, *value);
}

}  // namespace coding
}  // namespace kelmo
