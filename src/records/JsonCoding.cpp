/*
 * Turns single JSON values into numbers, texts, URLs, identifiers and dates, or throws
 * JsonDecodeError. Each reader tests the kind first, because the JsonValue accessors do not check
 * it themselves. Errors leave here without a path; the list and field readers that called add it
 * on the way out. The header's integer template uses readUnsigned for 64-bit unsigned targets and
 * readInteger, with the type's own limits, for the others.
 */
#include "records/JsonCoding.h"

#include <cmath>

namespace kelmo {

namespace coding {

void expectObject(JsonValue value) {
    if (!value.isObject()) throw JsonDecodeError("expected an object");
}

std::int64_t readInteger(JsonValue value, std::int64_t minimum, std::int64_t maximum) {
    switch (value.kind()) {
        case JsonValue::Kind::unsignedInteger: {
            const auto v = value.unsignedInteger();
            // A negative maximum is ruled out first: cast to unsigned it would become huge and let
            // v pass. For an 8-bit unsigned target the maximum is 255, so 256 stops here.
            if (maximum < 0 || v > static_cast<std::uint64_t>(maximum)) throw JsonDecodeError("integer out of range");
            if (static_cast<std::int64_t>(v) < minimum) throw JsonDecodeError("integer out of range");
            return static_cast<std::int64_t>(v);
        }
        case JsonValue::Kind::integer: {
            const auto v = value.integer();
            if (v < minimum || v > maximum) throw JsonDecodeError("integer out of range");
            return v;
        }
        case JsonValue::Kind::floating: {
            // 3.0 is the integer 3; 3.5 is not an integer at all.
            const double v = value.floating();
            if (!std::isfinite(v) || std::trunc(v) != v) throw JsonDecodeError("expected a whole number");
            // The range test comes before the cast, since casting a double outside the 64-bit
            // range is undefined. The upper bound is 2^63 itself because the largest int64 has no
            // exact double and would round up to it.
            if (v < static_cast<double>(minimum) || v >= std::ldexp(1.0, 63) ||
                static_cast<std::int64_t>(v) > maximum)
                throw JsonDecodeError("integer out of range");
            return static_cast<std::int64_t>(v);
        }
        default: throw JsonDecodeError("expected a whole number");
    }
}

std::uint64_t readUnsigned(JsonValue value) {
    switch (value.kind()) {
        case JsonValue::Kind::unsignedInteger: return value.unsignedInteger();
        case JsonValue::Kind::integer:
            if (value.integer() < 0) throw JsonDecodeError("integer out of range");
            return static_cast<std::uint64_t>(value.integer());
        case JsonValue::Kind::floating: {
            const double v = value.floating();
            if (!std::isfinite(v) || std::trunc(v) != v) throw JsonDecodeError("expected a whole number");
            // 2^64 is the first double too large for the result. −0.0 is not below 0 and reads as
            // 0.
            if (v < 0 || v >= std::ldexp(1.0, 64)) throw JsonDecodeError("integer out of range");
            return static_cast<std::uint64_t>(v);
        }
        default: throw JsonDecodeError("expected a whole number");
    }
}

}  // namespace coding

void readJson(JsonValue value, double& out) {
    if (!value.isNumber()) throw JsonDecodeError("expected a number");
    // Integers are accepted too; beyond 2^53 they may round to a nearby double.
    out = value.number();
}

void readJson(JsonValue value, bool& out) {
    if (!value.isBoolean()) throw JsonDecodeError("expected true or false");
    out = value.boolean();
}

void readJson(JsonValue value, std::string& out) {
    if (!value.isString()) throw JsonDecodeError("expected a text");
    out.assign(value.string());
}

void readJson(JsonValue value, Url& out) {
    if (!value.isString()) throw JsonDecodeError("expected a text");
    auto url = Url::parse(value.string());
    // The target is assigned only after a successful parse, so a failure leaves it as it was.
    if (!url) throw JsonDecodeError("not a URL");
    out = *std::move(url);
}

void readJson(JsonValue value, Uuid& out) {
    if (!value.isString()) throw JsonDecodeError("expected a text");
    const auto id = Uuid::parse(value.string());
    if (!id) throw JsonDecodeError("not an identifier");
    out = *id;
}

void readJson(JsonValue value, Date& out) {
    double seconds = 0;
    // Going through the double reader accepts whole numbers as well and refuses a text.
    readJson(value, seconds);
    out = Date{seconds};
}

}  // namespace kelmo
