/*
 * Feeds small XML documents to parseCaptureXML and checks which capture facts come out and which
 * input yields no document at all. The root element decides the rules: NonRealTimeMeta carries its
 * values in attributes, ClipMain in element text, and both count only inside their camera unit
 * element. Absent facts stay empty in a returned document, whereas contradictory or malformed ones
 * make the whole parse return nothing. The last test covers the integer and UTF-8 helpers on their
 * own.
 */
#include "engine/cameras/CaptureXML.h"

#include "engine/cameras/ClipBoxes.h"
#include "support/BoxWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace kelmo::CameraMetadata {
namespace {

std::optional<CaptureXML> parse(std::string_view text) { return parseCaptureXML(test::bytes(text)); }

// A Sony-style document; `group` and `extra` stand in the camera unit group and at
// the end of the document.
std::string sony(std::string_view group, std::string_view layout = "<VideoLayout pixel=\"3840\" numOfVerticalLine=\"2160\"/>",
                 std::string_view extra = "") {
    // The arguments are inserted as raw markup without escaping, so a caller can pass several
    // elements or broken ones. A Duration of 250 is already present, and a second one in `layout`
    // makes a duplicate.
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<NonRealTimeMeta xmlns=\"urn:schemas-professionalDisc:nonRealTimeMeta:ver.2.00\">"
                       "<Duration value=\"250\"/><VideoFormat>") +
           std::string(layout) +
           "</VideoFormat><AcquisitionRecord><Group name=\"CameraUnitMetadataSet\">" + std::string(group) +
           "</Group></AcquisitionRecord>" + std::string(extra) + "</NonRealTimeMeta>";
}

// Holds one gamma and one gamut item, so appending another item with either name produces a
// repeated value.
const std::string kSonyItems =
    "<Item name=\"CaptureGammaEquation\" value=\"s-log3-cine\"/>"
    "<Item name=\"CaptureColorPrimaries\" value=\"S-Gamut3.Cine\"/>"
    "<Item name=\"ISOSensitivity\" value=\"800\"/>";

TEST(CaptureXML, readsASonyNonRealTimeDocument) {
    const auto document = parse(sony(kSonyItems));
    ASSERT_TRUE(document);
    EXPECT_EQ(document->root, "NonRealTimeMeta");
    EXPECT_EQ(document->gamma, "s-log3-cine");
    EXPECT_EQ(document->gamut, "S-Gamut3.Cine");
    EXPECT_EQ(document->width, 3840);
    EXPECT_EQ(document->height, 2160);
    EXPECT_EQ(document->frames, 250);
    // After the parse seenGroup stays set although cameraGroup is false: the document had its
    // camera group, but the parser is no longer inside it.
    EXPECT_TRUE(document->seenGroup);
    EXPECT_FALSE(document->cameraGroup);
}

TEST(CaptureXML, namespacePrefixesDoNotChangeTheNames) {
    // Neither the prefix nor the namespace address is compared; "urn:x" is accepted as well as the
    // real one. Only the local names matter.
    const auto document = parse(
        "<n:NonRealTimeMeta xmlns:n=\"urn:x\"><n:Group name=\"CameraUnitMetadataSet\">"
        "<n:Item name=\"CaptureGammaEquation\" value=\"s-log2\"/></n:Group></n:NonRealTimeMeta>");
    ASSERT_TRUE(document);
    EXPECT_EQ(document->root, "NonRealTimeMeta");
    EXPECT_EQ(document->gamma, "s-log2");
}

TEST(CaptureXML, contradictoryOrIncompleteSonyContentAbortsTheParse) {
    // Each entry breaks one rule of an otherwise good document. Zero and negative sizes are
    // well-formed integers but no valid dimensions, and 9223372036854775808 is one past INT64_MAX,
    // so it has to be refused and not wrapped.
    const std::vector<std::string> aborted = {
        sony(kSonyItems, "<VideoLayout pixel=\"3840\" numOfVerticalLine=\"2160\"/>",
             "<Group name=\"CameraUnitMetadataSet\"/>"),                                          // second group
        sony(kSonyItems, "<VideoLayout pixel=\"1\" numOfVerticalLine=\"1\"/><VideoLayout pixel=\"1\" numOfVerticalLine=\"1\"/>"),
        sony(kSonyItems, "<VideoLayout pixel=\"3840\"/>"),                                        // no line count
        sony(kSonyItems, "<VideoLayout pixel=\"0\" numOfVerticalLine=\"2160\"/>"),
        sony(kSonyItems, "<VideoLayout pixel=\"38x0\" numOfVerticalLine=\"2160\"/>"),
        sony(kSonyItems, "<VideoLayout pixel=\"-3840\" numOfVerticalLine=\"2160\"/>"),
        sony(kSonyItems, "<VideoLayout pixel=\"3840\" numOfVerticalLine=\"9223372036854775808\"/>"),
        sony(kSonyItems, "<VideoLayout pixel=\"1\" numOfVerticalLine=\"1\"/><Duration value=\"2\"/>"),  // second duration
        sony("<Item name=\"CaptureGammaEquation\"/>"),                                            // no value
        sony(kSonyItems + "<Item name=\"CaptureColorPrimaries\" value=\"S-Gamut3\"/>"),            // given twice
    };
    for (const auto& text : aborted) EXPECT_FALSE(parse(text)) << text;
}

TEST(CaptureXML, itemsCountOnlyInsideTheCameraUnitGroup) {
    // The gamma named "before" is not merely overridden: had it counted, the one inside the group
    // would be a repeat and abort the parse. Items without a name, or with a name nobody watches,
    // are skipped even when the value is missing.
    const auto document = parse(
        "<NonRealTimeMeta><Item name=\"CaptureGammaEquation\" value=\"before\"/>"
        "<Group name=\"Other\"><Item name=\"CaptureColorPrimaries\" value=\"other group\"/></Group>"
        "<Group name=\"CameraUnitMetadataSet\"><Item value=\"unnamed\"/><Item name=\"Unwatched\"/>"
        "<Item name=\"CaptureGammaEquation\" value=\"inside\"/></Group>"
        "<Item name=\"CaptureColorPrimaries\" value=\"after\"/></NonRealTimeMeta>");
    ASSERT_TRUE(document);
    EXPECT_EQ(document->gamma, "inside");
    EXPECT_EQ(document->gamut, std::nullopt);
    EXPECT_EQ(document->width, std::nullopt);
    EXPECT_EQ(document->frames, std::nullopt);
}

TEST(CaptureXML, readsAPanasonicClipMainDocumentFromElementText) {
    // Both names also occur outside CameraUnitMetadata and do not count as repeats there. The
    // VideoLayout with "x" as its width would abort a Sony document.
    const auto document = parse(
        "<ClipMain xmlns=\"urn:schemas-Professional-Plug-in:Semi-Pro:ClipMetadata:v1.0\">"
        "<CaptureGamma>outside</CaptureGamma><CameraUnitMetadata>"
        "<CaptureGamma>V-Log</CaptureGamma><CaptureGamut> V-Gamut\n</CaptureGamut>"
        "</CameraUnitMetadata><CaptureGamut>after</CaptureGamut>"
        "<VideoLayout pixel=\"x\"/></ClipMain>");  // the Sony elements mean nothing here
    ASSERT_TRUE(document);
    EXPECT_EQ(document->root, "ClipMain");
    EXPECT_EQ(document->gamma, "V-Log");
    // Element text is kept with its surrounding white space, so trimming is up to whoever compares
    // it.
    EXPECT_EQ(document->gamut, " V-Gamut\n");
    EXPECT_EQ(document->width, std::nullopt);

    // Without the enclosing element there is still a document with its root name, only without
    // values.
    const auto outside = parse("<ClipMain><CaptureGamma>V-Log</CaptureGamma><CaptureGamut>V-Gamut</CaptureGamut></ClipMain>");
    ASSERT_TRUE(outside);
    EXPECT_EQ(outside->gamma, std::nullopt);
    EXPECT_EQ(outside->gamut, std::nullopt);

    // Inside the camera element the same rule holds as for Sony items: a second value, or a second
    // camera element, aborts.
    EXPECT_FALSE(parse("<ClipMain><CameraUnitMetadata><CaptureGamma>a</CaptureGamma><CaptureGamma>b</CaptureGamma>"
                       "</CameraUnitMetadata></ClipMain>"));
    EXPECT_FALSE(parse("<ClipMain><CameraUnitMetadata/><CameraUnitMetadata/></ClipMain>"));
}

TEST(CaptureXML, refusesWhatItWillNotParse) {
    const std::string valid = sony(kSonyItems);
    // Zero bytes around the document are padding and are dropped; a zero byte between the tags is
    // refused.
    EXPECT_TRUE(parseCaptureXML(test::join({test::Bytes(3, 0), test::bytes(valid), test::Bytes(2, 0)})));
    EXPECT_FALSE(parseCaptureXML(test::join({test::bytes("<a>"), test::Bytes(1, 0), test::bytes("</a>")})));
    // Cuts off the XML declaration first, because a declaration after the DOCTYPE would be
    // malformed by itself and hide the reason under test.
    EXPECT_FALSE(parse("<!DOCTYPE NonRealTimeMeta>" + valid.substr(valid.find("<NonRealTimeMeta"))));
    EXPECT_FALSE(parse("<a><!ENTITY x \"y\"></a>"));
    EXPECT_FALSE(parseCaptureXML(test::bytes("<a>\xC0\xAF</a>")));  // an overlong '/'
    EXPECT_FALSE(parse("<a><b></a>"));
    EXPECT_FALSE(parse(""));

    // The 7 is the length of "<a>" plus "</a>", which brings the text to exactly the limit. One
    // more trailing space is still good XML, so only the size can be the cause of the refusal.
    const std::string padded = "<a>" + std::string(kPayloadLimit - 7, ' ') + "</a>";
    ASSERT_EQ(padded.size(), kPayloadLimit);
    EXPECT_TRUE(parse(padded));
    EXPECT_FALSE(parse(padded + " "));
}

TEST(CaptureXML, decimalIntegersAndUtf8) {
    EXPECT_EQ(parseDecimalInteger("+42"), 42);
    EXPECT_EQ(parseDecimalInteger("-42"), -42);
    EXPECT_EQ(parseDecimalInteger("007"), 7);
    EXPECT_EQ(parseDecimalInteger("9223372036854775807"), INT64_MAX);
    // The negative range reaches one further than the positive one. Reading the digits as a
    // positive number and negating it afterwards would overflow on this value.
    EXPECT_EQ(parseDecimalInteger("-9223372036854775808"), INT64_MIN);
    // The whole text must be a number: no white space, fraction, hexadecimal form or second sign.
    for (const char* bad : {"", "+", "-", " 1", "1 ", "1.0", "0x10", "+-1", "9223372036854775808"}) {
        EXPECT_EQ(parseDecimalInteger(bad), std::nullopt) << bad;
    }
    EXPECT_TRUE(isValidUTF8(test::bytes("S-Gamut3 \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xA5")));
    // In order: a continuation byte alone, a sequence cut short, a surrogate (U+D800), a value
    // past the last code point (U+110000), an overlong form, and a byte that never occurs in
    // UTF-8.
    for (const char* bad : {"\x80", "\xC3", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE0\x80\xAF", "\xFF"}) {
        EXPECT_FALSE(isValidUTF8(test::bytes(bad))) << bad;
    }
}

}  // namespace
}  // namespace kelmo::CameraMetadata
