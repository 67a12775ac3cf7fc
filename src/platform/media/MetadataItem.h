#pragma once
// One metadata item of a movie or a track, as the file stores it: a key space
// ("mdta" for reverse-DNS keys, "udta" for classic user-data text, "itsk" for
// iTunes-style items), a key, and a value kept as text when it is text or a number
// and always as raw bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelmo {

struct MetadataItem {
    std::string keySpace;
    // The key exactly as stored: reverse-DNS text for "mdta", the four bytes of the
    // code for "udta" and "itsk" (so "©xyz" starts with the byte 0xA9).
    std::string key;
    // Text values, and numbers written out in decimal; none for pictures and
    // other binary values.
    std::optional<std::string> stringValue;
    // The value's bytes as stored (empty when tooLarge).
    std::vector<std::uint8_t> data;
    // The well-known type of the value (1 UTF-8, 2 UTF-16, 21 signed integer, 23
    // float, 13 JPEG, ...); 0 for classic user-data text.
    std::uint32_t dataType = 0;
    // Set when the value was larger than the reader keeps; stringValue and data are
    // then empty, valueSize still tells the size.
    bool tooLarge = false;
    std::uint64_t valueSize = 0;

    // keySpace + "/" + key, with bytes outside printable ASCII and "%" written as
    // %XX: "mdta/com.apple.proapps.customgamma", "udta/%A9xyz".
    std::string identifier() const;

    bool operator==(const MetadataItem&) const = default;
};

}  // namespace kelmo
