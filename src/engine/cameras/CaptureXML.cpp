/*
 * Turns the raw bytes of a camera's XML document into a CaptureXML, or into nothing if any check
 * fails. parseCaptureXML() tests size, encoding and markup before it hands the text to the parser,
 * whose events drive CaptureReader. The reader keeps its progress in the same CaptureXML that
 * becomes the result, and the root element's name decides which rules apply. One kind of document
 * holds its values in attributes, read at start tags; the other holds gamma and gamut as element
 * text, read at end tags.
 */
#include "engine/cameras/CaptureXML.h"

#include "engine/cameras/ClipBoxes.h"
#include "platform/xml/XmlReader.h"

#include <charconv>
#include <string_view>

namespace kelmo::CameraMetadata {

std::optional<std::int64_t> parseDecimalInteger(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        // std::from_chars takes a leading minus but no plus, so the sign comes off here and only a
        // minus is put back.
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    // Without this check "+-5" would lose its plus and then be read as -5.
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    // Parsed with its sign so that the most negative value still fits.
    const std::string signedDigits = (negative ? "-" : "") + std::string(digits);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(signedDigits.data(), signedDigits.data() + signedDigits.size(), value);
    // Digits alone can still be out of range: 9223372036854775808 fails, while the same digits
    // with a minus are the lowest 64-bit value and pass.
    if (error != std::errc() || end != signedDigits.data() + signedDigits.size()) return std::nullopt;
    return value;
}

bool isValidUTF8(std::span<const std::uint8_t> bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::uint8_t lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint8_t low = 0x80, high = 0xBF;  // allowed range of the second byte
        // C0 and C1 are left out because they could only begin overlong forms.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;   // no overlong forms
            if (lead == 0xED) high = 0x9F;  // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;   // no overlong forms
            if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
        } else {
            // Reached by a continuation byte with no lead before it and by bytes that begin no
            // UTF-8 character.
            return false;
        }
        // Has to come before the reads below, or a character cut off at the end would be read past
        // the buffer.
        if (bytes.size() - i < length) return false;
        if (bytes[i + 1] < low || bytes[i + 1] > high) return false;
        // The second byte was checked against its narrowed range; the others may be any
        // continuation byte.
        for (std::size_t k = 2; k < length; ++k) {
            if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF) return false;
        }
        i += length;
    }
    return true;
}

namespace {

// Fills a CaptureXML from the events of one parse; returning false aborts the parse.
class CaptureReader : public XmlHandler {
public:
    // Both the result and the state of the parse, so one reader serves one document.
    CaptureXML document;

    bool startElement(const XmlName& name, const XmlAttributes& attributes) override {
        // The local name leaves out any namespace prefix, so prefixed and plain elements match
        // alike.
        const std::string_view element = name.localName;
        if (document.root.empty()) document.root = std::string(element);
        document.text.clear();

        const bool opensGroup =
            (document.root == "NonRealTimeMeta" && element == "Group" &&
             attributes.find("name") == std::optional<std::string_view>("CameraUnitMetadataSet")) ||
            (document.root == "ClipMain" && element == "CameraUnitMetadata");
        if (opensGroup) {
            // seenGroup stays set after the group closes, so a later second group is refused as
            // well as a nested one.
            if (document.seenGroup) return false;
            document.seenGroup = true;
            document.cameraGroup = true;
        }

        // A "ClipMain" document needs nothing more at a start tag, as its values are taken in
        // endElement().
        if (document.root != "NonRealTimeMeta") return true;
        if (element == "VideoLayout") {
            // Width and height are stored together, so testing one is enough to notice a second
            // layout.
            if (document.width) return false;
            const auto width = positive(attributes.find("pixel"));
            const auto height = positive(attributes.find("numOfVerticalLine"));
            if (!width || !height) return false;
            document.width = width;
            document.height = height;
        } else if (element == "Duration") {
            if (document.frames) return false;
            const auto frames = positive(attributes.find("value"));
            if (!frames) return false;
            document.frames = frames;
        } else if (document.cameraGroup && element == "Item") {
            const auto itemName = attributes.find("name");
            // Items without a name or with another name are passed over; only the two wanted ones
            // can fail the document, by repeating or lacking a value.
            if (!itemName) return true;
            std::optional<std::string>* target = nullptr;
            if (*itemName == "CaptureGammaEquation") target = &document.gamma;
            if (*itemName == "CaptureColorPrimaries") target = &document.gamut;
            if (target == nullptr) return true;
            const auto value = attributes.find("value");
            if (target->has_value() || !value) return false;
            *target = std::string(*value);
        }
        return true;
    }

    bool endElement(const XmlName& name) override {
        const std::string_view element = name.localName;
        if (document.root == "ClipMain" && document.cameraGroup) {
            std::optional<std::string>* target = nullptr;
            if (element == "CaptureGamma") target = &document.gamma;
            if (element == "CaptureGamut") target = &document.gamut;
            if (target != nullptr) {
                // A second gamma or gamut aborts the parse instead of replacing the first. An
                // empty element counts as a value, because the optional then holds an empty
                // string.
                if (target->has_value()) return false;
                *target = document.text;
            }
        }
        if (element == "Group" || element == "CameraUnitMetadata") document.cameraGroup = false;
        return true;
    }

    bool characters(std::string_view text) override {
        // Appends, so that text delivered in several calls is joined; startElement() empties it.
        document.text += text;
        return true;
    }

private:
    // Missing, malformed, zero and negative numbers all give none, which the callers turn into an
    // aborted parse.
    static std::optional<std::int64_t> positive(std::optional<std::string_view> text) {
        if (!text) return std::nullopt;
        const auto value = parseDecimalInteger(*text);
        if (!value || *value <= 0) return std::nullopt;
        return value;
    }
};

}  // namespace

std::optional<CaptureXML> parseCaptureXML(std::span<const std::uint8_t> bytes) {
    // Comes first so that the scans below run over a bounded number of bytes.
    if (bytes.size() > kPayloadLimit) return std::nullopt;
    if (!isValidUTF8(bytes)) return std::nullopt;
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    while (!text.empty() && text.front() == '\0') text.remove_prefix(1);
    while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
    if (xmlHoldsForbiddenMarkup(text)) return std::nullopt;

    CaptureReader reader;
    // On failure the partly filled document is dropped with the reader, so callers see no
    // half-read values.
    if (!parseXml(text, reader)) return std::nullopt;
    // The document is a member of the reader, not a local variable, so without std::move its
    // strings would be copied.
    return std::move(reader.document);
}

}  // namespace kelmo::CameraMetadata
