#pragma once
// SHA-256 digests through OpenSSL's libcrypto.
#include <string>
#include <string_view>

namespace kelmo {

// The SHA-256 digest of the bytes as 64 lower-case hexadecimal digits, two a byte
// in digest order. Safe on any thread.
std::string sha256Hex(std::string_view bytes);

// The SHA-256 digest of the bytes as Base64 text (the standard alphabet with "+" and
// "/", "=" padding, no line breaks): always 44 characters ending in "=". Safe on any
// thread.
std::string sha256Base64(std::string_view bytes);

}  // namespace kelmo
