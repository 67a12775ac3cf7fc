#pragma once
// One capture XML document as cameras write it, embedded in the clip or beside it:
// Sony's "NonRealTimeMeta" and Panasonic's "ClipMain". Only the recorded gamma and
// gamut and the picture size and length that they claim are kept.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace kelmo::CameraMetadata {

struct CaptureXML {
    std::string root;         // name of the document's first element
    std::string text;         // characters received since the last start tag
    bool cameraGroup = false; // inside the camera unit group
    bool seenGroup = false;   // the camera unit group has been opened once
    std::optional<std::string> gamma;
    std::optional<std::string> gamut;
    std::optional<std::int64_t> width;
    std::optional<std::int64_t> height;
    std::optional<std::int64_t> frames;
};

// The parsed document, or none for bytes above 524,288, text that is not UTF-8, a NUL
// character left after trimming NULs from both ends, "<!DOCTYPE" or "<!ENTITY", a
// malformed document, or one whose content is contradictory (a second camera unit
// group, a second "VideoLayout", an item without a value, ...).
std::optional<CaptureXML> parseCaptureXML(std::span<const std::uint8_t> bytes);

// A decimal integer with an optional leading "+" or "-" and nothing else, within the
// signed 64-bit range.
std::optional<std::int64_t> parseDecimalInteger(std::string_view text);

// True for well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValidUTF8(std::span<const std::uint8_t> bytes);

}  // namespace kelmo::CameraMetadata
