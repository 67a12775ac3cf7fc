/*
 * Builds small MP4/MOV files byte by byte and checks what scanContainer collects from them:
 * watched metadata keys, XML payloads and the number of box headers read. Two kinds of trouble are
 * kept apart. Broken box sizes and the header limit end the walk quietly and keep what was found,
 * while a second filled keys table, too many or too large XML payloads and files that may not be
 * opened throw ReadFailure. Inside a metadata box order matters, because the handler must come
 * before the boxes it governs. parseKeys is also tested directly on bare payloads.
 */
#include "engine/cameras/ClipBoxes.h"

#include "support/BoxWriter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace kelmo::CameraMetadata {
namespace {

using test::box;
using test::Bytes;
using test::join;

// Handler namespace and key name; a scan reports the pair joined by a slash, as
// "mdta/com.apple.proapps.customgamma".
const std::pair<std::string, std::string> kCustomGamma{"mdta", "com.apple.proapps.customgamma"};

// GoogleTest creates a new fixture object for each test, so tests do not share a scratch folder.
class ClipBoxesTest : public ::testing::Test {
protected:
    test::ScratchFolder folder;

    // Uses the same file name on each call, so results must be taken from the returned scan and
    // not from the file later.
    ContainerScan scan(const Bytes& contents) { return scanContainer(folder.write("clip.mov", contents)); }

    // Turns the expected exception into its error code so that it can be compared. ADD_FAILURE
    // does not leave the function, so a value must still be returned; the test is already marked
    // as failed by then. Exceptions of other types pass through.
    ReadError failure(const Bytes& contents) {
        try {
            scan(contents);
        } catch (const ReadFailure& failure) {
            return failure.error();
        }
        ADD_FAILURE() << "the walk did not fail";
        return ReadError::readFailed;
    }
};

TEST_F(ClipBoxesTest, aFileOfFtypAndAnOpenEndedMdatReadsTwoHeaders) {
    // The 100 extra bytes belong to the mdat, which runs to the end of the file. If the walk tried
    // to go on behind its header, it would take them for a further box and count a third header.
    const auto result = scan(join({test::plainClip(), Bytes(100, 0xAB)}));
    EXPECT_TRUE(result.keys.empty());
    EXPECT_TRUE(result.xmlPayloads.empty());
    EXPECT_EQ(result.headersRead, 2);
}

TEST_F(ClipBoxesTest, readsTheKeysTableOfTheUserDataMetadataBox) {
    const auto keysBox = test::keys({{"udta", "com.apple.proapps.customgamma"}, kCustomGamma});
    const auto result = scan(join({box("ftyp", Bytes(8)), box("moov", {box("mvhd", Bytes(100)), test::udtaMetaKeys(
        {{"udta", "com.apple.proapps.customgamma"}, kCustomGamma})}), test::plainClip()}));
    // Table indexes start at 1 and count skipped entries too. The first entry has the right name
    // but the namespace "udta", so only the second is kept, under index 2.
    EXPECT_EQ(result.keys, (KeysTable{{2, "mdta/com.apple.proapps.customgamma"}}));

    // The handler applies only to the boxes after it.
    const auto keysFirst = scan(box("moov", {box("udta", {box("meta", {keysBox, test::hdlr("mdta")})})}));
    EXPECT_TRUE(keysFirst.keys.empty());
    // Another handler, or a keys box outside the user data, is not read.
    EXPECT_TRUE(scan(box("moov", {box("udta", {box("meta", {test::hdlr("mdir"), keysBox})})})).keys.empty());
    EXPECT_TRUE(scan(box("moov", {box("meta", {test::hdlr("mdta"), keysBox})})).keys.empty());
}

TEST_F(ClipBoxesTest, metaIsReadAsAFullBoxOnlyWhenItsFirstFourBytesAreZero) {
    // A plain meta box starts directly with the size field of its hdlr child, which is not zero.
    // Four zero bytes can therefore only be version and flags, and the children then start four
    // bytes later.
    const auto children = join({test::hdlr("mdta"), test::keys({kCustomGamma})});
    const KeysTable expected{{1, "mdta/com.apple.proapps.customgamma"}};
    EXPECT_EQ(scan(box("moov", {box("udta", {test::fullBox("meta", children)})})).keys, expected);
    EXPECT_EQ(scan(box("moov", {box("udta", {box("meta", children)})})).keys, expected);
}

TEST_F(ClipBoxesTest, largeSizesAreWalkedAndBrokenSizesEndTheWalkQuietly) {
    const auto udta = test::udtaMetaKeys({kCustomGamma});
    const KeysTable expected{{1, "mdta/com.apple.proapps.customgamma"}};
    EXPECT_EQ(scan(join({test::box("ftyp", Bytes(8)), test::largeBox("moov", udta)})).keys, expected);

    // One less than the 16 bytes of a large header (32-bit size, type, 64-bit size), so the box
    // would end inside its own header.
    const std::uint64_t tooSmall = 15;
    EXPECT_TRUE(scan(test::largeBox("moov", udta, tooSmall)).keys.empty());
    // Header plus content plus one: the box claims a single byte more than the file has. The
    // content is intact but is still not read.
    const std::uint64_t pastTheEnd = 16 + udta.size() + 1;
    EXPECT_TRUE(scan(test::largeBox("moov", udta, pastTheEnd)).keys.empty());
    // A large size without a full 16-byte header, and 32-bit sizes out of range.
    EXPECT_TRUE(scan(join({test::box("free", Bytes(4)), test::u32(1), test::bytes("moov"), Bytes(4)})).keys.empty());
    // A 32-bit size of 7 is less than the 8-byte header. The walk stops there and does not search
    // for the next good box.
    EXPECT_TRUE(scan(join({test::boxWithSizeField("moov", 7), udta})).keys.empty());
    EXPECT_TRUE(scan(test::boxWithSizeField("moov", static_cast<std::uint32_t>(8 + udta.size() + 1), udta)).keys.empty());

    // What was found before the broken box stays.
    const auto found = scan(join({box("moov", {udta}), test::boxWithSizeField("free", 3)}));
    EXPECT_EQ(found.keys, expected);
}

TEST_F(ClipBoxesTest, theWalkReadsAtMost256Headers) {
    const auto tail = box("moov", {test::udtaMetaKeys({kCustomGamma})});  // moov, udta, meta, hdlr, keys
    // 251 empty boxes plus the five headers of the tail make exactly 256, so the keys box is the
    // last one allowed.
    const auto filler = test::repeated(box("free"), 251);
    const auto within = scan(join({filler, tail}));
    EXPECT_EQ(within.keys.size(), 1u);
    EXPECT_EQ(within.headersRead, 256);

    // With 252 fillers only moov, udta, meta and hdlr fit. Reaching the limit is no error; the
    // scan simply returns without the keys.
    const auto beyond = scan(join({filler, box("free"), tail}));  // the keys header would be the 257th
    EXPECT_TRUE(beyond.keys.empty());
    EXPECT_EQ(beyond.headersRead, 256);
}

TEST_F(ClipBoxesTest, aSecondKeysBoxFailsOnlyAfterAFilledTable) {
    // Puts two keys boxes under one handler; the second is always the one with a watched key.
    const auto twice = [](const Bytes& first) {
        return box("moov", {box("udta", {box("meta", {test::hdlr("mdta"), first, test::keys({kCustomGamma})})})});
    };
    EXPECT_EQ(failure(twice(test::keys({kCustomGamma}))), ReadError::corruptFile);
    // A first table that names nothing watched leaves the table empty: no failure.
    EXPECT_EQ(scan(twice(test::keys({{"mdta", "com.apple.quicktime.make"}}))).keys.size(), 1u);
}

TEST_F(ClipBoxesTest, collectsXmlUnderTheNonRealTimeHandlerWithinItsLimits) {
    const auto result = scan(join({box("ftyp", Bytes(8)), test::nrtmMeta({"<a/>", "<b/>"}), box("mdat")}));
    // Fatal on a mismatch, since the next lines index into the list.
    ASSERT_EQ(result.xmlPayloads.size(), 2u);
    EXPECT_EQ(result.xmlPayloads[0], test::bytes("<a/>"));  // version and flags dropped
    EXPECT_EQ(result.xmlPayloads[1], test::bytes("<b/>"));

    // Under another handler the same box is skipped.
    EXPECT_TRUE(scan(test::fullBox("meta", join({test::hdlr("mdta"), test::xmlBox("<a/>")}))).xmlPayloads.empty());

    // Four documents are accepted, a fifth fails the walk.
    EXPECT_EQ(scan(test::nrtmMeta({"<a/>", "<a/>", "<a/>", "<a/>"})).xmlPayloads.size(), 4u);
    // The fifth document fails the whole scan, and the four already collected are lost with it.
    EXPECT_EQ(failure(test::nrtmMeta({"<a/>", "<a/>", "<a/>", "<a/>", "<a/>"})), ReadError::fileTooLarge);

    // The payload limit counts the box's whole payload, version and flags included.
    const std::string largest(kPayloadLimit - 4, ' ');
    // Four bytes of version and flags fill the box payload up to kPayloadLimit, and the stored
    // text is four bytes shorter. One more character crosses the limit.
    EXPECT_EQ(scan(test::nrtmMeta({largest})).xmlPayloads.at(0).size(), kPayloadLimit - 4);
    EXPECT_EQ(failure(test::nrtmMeta({largest + " "})), ReadError::fileTooLarge);
}

TEST_F(ClipBoxesTest, theWalkDescendsOnlyIntoTheMetadataPlaces) {
    const auto nrtm = test::nrtmMeta({"<a/>"});
    // XML is taken from a meta box directly under moov as well as under its udta, unlike the keys
    // table, which counts only in the user data. Track boxes and a udta outside moov are passed
    // over.
    EXPECT_EQ(scan(box("moov", {nrtm})).xmlPayloads.size(), 1u);
    EXPECT_EQ(scan(box("moov", {box("udta", {nrtm})})).xmlPayloads.size(), 1u);
    EXPECT_TRUE(scan(box("moov", {box("trak", {nrtm})})).xmlPayloads.empty());
    EXPECT_TRUE(scan(box("udta", {nrtm})).xmlPayloads.empty());
}

TEST(ParseKeys, malformedPayloadsGiveAnEmptyTable) {
    const std::vector<std::pair<std::string, std::string>> entries = {{"mdta", "COM.Apple.ProApps.CustomGamma"},
                                                                      {"mdta", "com.apple.quicktime.make"},
                                                                      {"mdta", "capture_gamut"}};
    // Names are lower-cased before the lookup, so the first entry matches. The unwatched second
    // entry still uses up index 2, which leaves 3 for the last one.
    const KeysTable expected{{1, "mdta/com.apple.proapps.customgamma"}, {3, "mdta/capture_gamut"}};
    EXPECT_EQ(parseKeys(test::keysPayload(3, entries)), expected);
    // A count below the entries present reads only that many.
    EXPECT_EQ(parseKeys(test::keysPayload(1, entries)), (KeysTable{{1, "mdta/com.apple.proapps.customgamma"}}));

    EXPECT_TRUE(parseKeys(test::keysPayload(0, entries)).empty());
    EXPECT_TRUE(parseKeys(test::keysPayload(1025, entries)).empty());
    EXPECT_TRUE(parseKeys(test::keysPayload(4, entries)).empty());  // the fourth entry is missing
    auto truncated = test::keysPayload(3, entries);
    // One missing byte at the end discards the complete table, including the two entries before it
    // that are whole.
    truncated.pop_back();
    EXPECT_TRUE(parseKeys(truncated).empty());
    auto undersized = test::keysPayload(1, {{"mdta", ""}});
    // The payload starts with four bytes of version and flags and four of count, so bytes 8 to 11
    // are the first entry's big-endian size and byte 11 its lowest part. Size and namespace alone
    // take 8 bytes, so 7 is impossible.
    undersized[11] = 7;  // an entry size below its own header
    EXPECT_TRUE(parseKeys(undersized).empty());
    // Too short even for the version, flags and count, which need 8 bytes.
    EXPECT_TRUE(parseKeys(Bytes(7)).empty());
}

TEST_F(ClipBoxesTest, onlyARegularFileNamedDirectlyIsOpened) {
    const auto clip = folder.write("clip.mov", test::plainClip());
    ASSERT_EQ(::symlink(folder.pathOf("clip.mov").c_str(), folder.pathOf("link.mov").c_str()), 0);
    // Opening a pipe for reading normally waits for a writer. None exists here, so an open that
    // waits would hang the test and not fail it.
    ASSERT_EQ(::mkfifo(folder.pathOf("pipe.mov").c_str(), 0600), 0);
    for (const char* name : {"link.mov", "pipe.mov", "missing.mov"}) {
        try {
            scanContainer(folder.urlOf(name));
            ADD_FAILURE() << name << " was opened";
        } catch (const ReadFailure& failure) {
            EXPECT_EQ(failure.error(), ReadError::readFailed) << name;
        }
    }
    EXPECT_THROW(scanContainer(*Url::parse("file:///" + folder.path().substr(1) + "/clip.mov?x")), ReadFailure);
}

TEST(ClipBoxesCorpus, aRealSonyHeaderWalksWithoutError) {
    // KELMO_TEST_DATA must expand to a string literal, because it is joined to the rest of the
    // path at compile time.
    const auto result = scanContainer(Url::fromFilePath(KELMO_TEST_DATA "/video/nom-exif_sony-a7-xavc.MP4"));
    EXPECT_TRUE(result.keys.empty());
    EXPECT_TRUE(result.xmlPayloads.empty());
    EXPECT_EQ(result.headersRead, 7);  // ftyp, moov and its five children
}

TEST(WatchedKeys, holdsTheElevenLowerCaseIdentifiers) {
    EXPECT_EQ(watchedKeys().size(), 11u);
    for (const auto& key : watchedKeys()) {
        // rfind with position 0 can match only at the start, so this is a prefix test that does
        // not search the whole key.
        EXPECT_EQ(key.rfind("mdta/", 0), 0u) << key;
        // parseKeys lower-cases what it reads before comparing, so a watched key with a capital
        // letter could never match.
        for (const char c : key) EXPECT_FALSE(c >= 'A' && c <= 'Z') << key;
    }
}

}  // namespace
}  // namespace kelmo::CameraMetadata
