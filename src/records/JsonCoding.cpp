#include "records/JsonCoding.h"

#include <cmath>

namespace kelmo {

namespace {
std::string describe(const std::string& reason, const std::string& path) {
    return path.empty() ? reason : path + ": " + reason;
}
}  // namespace

JsonDecodeError::JsonDecodeError(const std::string& reason, std::string path)
    : std::runtime_error(describe(reason, path)), path_(std::move(path)), reason_(reason) {}

JsonDecodeError JsonDecodeError::within(std::string_view key) const {
    // Members join with a dot, list positions directly: "masks[2].radius".
    std::string outer(key);
    if (!path_.empty() && path_.front() != '[') outer += '.';
    return JsonDecodeError(reason_, outer + path_);
}

namespace coding {

const Json& expectObject(const Json& value) {
    if (!value.is_object()) throw JsonDecodeError("expected an object");
    return value;
}

double readDouble(const Json& value) {
    if (!value.is_number()) throw JsonDecodeError("expected a number");
    return value.get<double>();
}

bool readBool(const Json& value) {
    if (!value.is_boolean()) throw JsonDecodeError("expected true or false");
    return value.get<bool>();
}

std::string readString(const Json& value) {
    if (!value.is_string()) throw JsonDecodeError("expected a text");
    return value.get<std::string>();
}

std::int64_t readInteger(const Json& value, std::int64_t minimum, std::int64_t maximum) {
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(maximum)) throw JsonDecodeError("integer out of range");
        return static_cast<std::int64_t>(v);
    }
    if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        if (v < minimum || v > maximum) throw JsonDecodeError("integer out of range");
        return v;
    }
    if (value.is_number_float()) {
        // 3.0 is the integer 3; 3.5 is not an integer at all.
        const double v = value.get<double>();
        if (!std::isfinite(v) || std::trunc(v) != v) throw JsonDecodeError("expected a whole number");
        if (v < static_cast<double>(minimum) || v >= std::ldexp(1.0, 63) ||
            static_cast<std::int64_t>(v) > maximum)
            throw JsonDecodeError("integer out of range");
        return static_cast<std::int64_t>(v);
    }
    throw JsonDecodeError("expected a whole number");
}

Url Coder<Url>::decode(const Json& value) {
    auto url = Url::parse(readString(value));
    if (!url) throw JsonDecodeError("not a URL");
    return *std::move(url);
}

Uuid Coder<Uuid>::decode(const Json& value) {
    const auto id = Uuid::parse(readString(value));
    if (!id) throw JsonDecodeError("not an identifier");
    return *id;
}

double finiteForWriting(double value) {
    if (!std::isfinite(value)) throw JsonEncodeError("number is not finite");
    return value;
}

}  // namespace coding
}  // namespace kelmo
