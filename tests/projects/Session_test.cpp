/*
 * Pins down how a session, its timeline cuts and the recovery record are stored as JSON, and when
 * two of these values count as equal. Most checks go through a parsed JSON tree, which makes it
 * easy to drop or spoil one key and expect JsonDecodeError. Where the order of keys or the exact
 * spelling matters, the encoded text itself is examined, because the default tree sorts its keys
 * and would hide a change. Round trips then compare the decoded value with the one that was
 * encoded.
 */
#include "projects/Session.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "records/JsonCoding.h"
#include "support/JsonDom.h"
#include "projects/LUTOption.h"
#include "projects/Recovery.h"

namespace kelmo {
namespace {

using nlohmann::json;
using test::fromDom;
using test::toDom;

Frame frameAt(const std::string& path) { return Frame{Url::fromFilePath(path)}; }

TEST(SessionCoding, OnlyItemsAndLutsAreRequiredAndWritten) {
    json minimal = {{"items", json::array({toDom(frameAt("/a/IMG_1.jpg"))})}, {"luts", json::object()}};
    auto session = fromDom<Session>(minimal);
    EXPECT_EQ(session.items.size(), 1u);
    EXPECT_FALSE(session.selected);
    EXPECT_FALSE(session.timeline);
    EXPECT_FALSE(session.audioMix);
    EXPECT_FALSE(session.canvas);
    json again = toDom(session);
    // Two keys in all: optional parts that are not set are left out and not written as null.
    EXPECT_EQ(again.size(), 2u);
    EXPECT_TRUE(again.contains("items") && again.contains("luts"));

    // The first two documents each lack one required key, and the third gives a LUT a number where
    // a URL belongs. The extra parentheses keep the macro from splitting its argument at the
    // commas inside the braces.
    EXPECT_THROW(fromDom<Session>((json{{"items", json::array()}})), JsonDecodeError);
    EXPECT_THROW(fromDom<Session>((json{{"luts", json::object()}})), JsonDecodeError);
    EXPECT_THROW(fromDom<Session>((json{{"items", json::array()}, {"luts", {{"Teal", 3}}}})), JsonDecodeError);
}

TEST(SessionCoding, FullDocumentRoundTrips) {
    Session session;
    // The space in the second name is deliberate: it must be written as %20 in the URL and come
    // back as a space.
    session.items = {frameAt("/shoot/A.mov"), frameAt("/shoot/b c.jpg")};
    session.selected = session.items[1].url;
    session.luts = {{"Teal", Url::fromFilePath("/luts/teal.cube")}};
    TimelineCut cut;
    cut.source = session.items[0].url;
    cut.end = 2.5;
    cut.sound = TimelineLevel{0.5, 0.1, 0.2};
    session.timeline = std::vector<TimelineCut>{cut};
    session.audioMix = TimelineMix{{TimelineLevel{}}, {}, 0.8};
    session.canvas = TimelineCanvas{1920, 1080, 0, 0, {}};
    json encoded = toDom(session);
    EXPECT_EQ(encoded["selected"], "file:///shoot/b%20c.jpg");
    EXPECT_EQ(fromDom<Session>(encoded), session);
}

// The document's text, byte for byte, as project files and the working-set record hold it.
TEST(SessionCoding, WritesTheItemsAsAListOfFramesInDocumentOrder) {
    Session session;
    // This frame fills in the optional parts and the next one sets none of them, so the text below
    // shows which keys vanish: alternate, versionB, position, trim and flag. needsBalance is
    // written even when it is false, and a default grade is written out in full.
    Frame graded = frameAt("/shoot/A.mov");
    graded.grade.look = "Honey";
    graded.grade.exposure = 0.25;
    graded.alternate = Grade{};
    graded.versionB = true;
    graded.position = 0.5;
    graded.trim = ClipRange{1, 2.5};
    graded.flag = ShotFlag::pick;
    Frame waiting = frameAt("/shoot/b c.rw2");
    waiting.needsBalance = true;
    session.items = {graded, waiting};
    session.selected = waiting.url;
    session.luts = {{"Teal", Url::fromFilePath("/luts/teal.cube")}};
    // Compared as text because a parsed tree would lose what matters here: the order of the keys,
    // slashes escaped as \/, and whole numbers without a decimal point, such as a mix of 1.
    EXPECT_EQ(encodeJson(session),
              R"({"items":[{"url":"file:\/\/\/shoot\/A.mov","grade":{"look":"Honey","mix":1,"exposure":0.25,"warmth":0,)"
              R"("tint":0,"shadows":0,"highlights":0,"color":0},"needsBalance":false,"alternate":{"look":"Clean","mix":1,)"
              R"("exposure":0,"warmth":0,"tint":0,"shadows":0,"highlights":0,"color":0},"versionB":true,"position":0.5,)"
              R"("trim":{"start":1,"end":2.5},"flag":"pick"},{"url":"file:\/\/\/shoot\/b%20c.rw2","grade":{"look":"Clean",)"
              R"("mix":1,"exposure":0,"warmth":0,"tint":0,"shadows":0,"highlights":0,"color":0},"needsBalance":true}],)"
              R"("selected":"file:\/\/\/shoot\/b%20c.rw2","luts":{"Teal":"file:\/\/\/luts\/teal.cube"}})");
    EXPECT_EQ(decodeJson<Session>(encodeJson(session)), session);
}

TEST(SessionEquality, LutOrderIsIrrelevantAndAnEmptyTimelineIsNotNone) {
    json a = json::parse(R"({"items":[],"luts":{"A":"file:///l/a.cube","B":"file:///l/b.cube"}})");
    json b = json::parse(R"({"luts":{"B":"file:///l/b.cube","A":"file:///l/a.cube"},"items":[]})");
    EXPECT_EQ(fromDom<Session>(a), fromDom<Session>(b));
    Session none, empty;
    // An empty list of cuts is a value of its own; treating it as equal to no timeline would lose
    // the difference between the two.
    empty.timeline = std::vector<TimelineCut>{};
    EXPECT_NE(none, empty);
}

TEST(TimelineCutCoding, WritesTheFiveRequiredKeysOnly) {
    TimelineCut cut;
    cut.source = Url::fromFilePath("/shoot/A.mov");
    cut.end = 1;
    json encoded = toDom(cut);
    std::vector<std::string> keys;
    // Parsed with ordered_json to keep the order of the text. Plain json sorts its keys and would
    // give end, id, muted, source, start whatever the encoder wrote.
    const auto ordered = nlohmann::ordered_json::parse(encodeJson(cut));
    for (const auto& item : ordered.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "source", "start", "end", "muted"}));  // in this order
    EXPECT_EQ(fromDom<TimelineCut>(encoded), cut);
    // muted was written although the cut never set it, and it is also required on reading: leaving
    // it out is an error and does not mean false.
    json noMuted = encoded;
    noMuted.erase("muted");
    EXPECT_THROW(fromDom<TimelineCut>(noMuted), JsonDecodeError);
}

TEST(RecoveryCoding, AbsentEditsStayAbsentAndRevisionsRoundTrip) {
    json stored = json::parse(R"({"items":[],"luts":{},"projectURL":"file:///p/Shoot.kelmo"})");
    auto recovery = fromDom<Recovery>(stored);
    EXPECT_FALSE(recovery.hasEdits.has_value());
    EXPECT_EQ(recovery.projectURL, Url::fromFilePath("/p/Shoot.kelmo"));

    // Set to false on purpose: the round trip must bring back false, not the absent value checked
    // above.
    recovery.hasEdits = false;
    recovery.modified = Date{700000000.25};
    // The third value is above the signed 64-bit maximum of 9223372036854775807, and a double
    // cannot hold it exactly, so it survives only if it stays an unsigned integer all the way. The
    // fraction .25 is exact in binary, which lets the dates be compared for equality.
    recovery.revision = ProjectRevision{Date{700000000.25}, 2049, 18446744073709551000ull, 1234, 1678307200, 250000000};
    recovery.saveFailure = "Save a copy first.";
    json encoded = toDom(recovery);
    EXPECT_EQ(fromDom<Recovery>(encoded), recovery);

    json negativeInode = encoded;
    // A negative number must be refused; converted to unsigned, -1 would wrap round to the largest
    // value and pass for a real one.
    negativeInode["revision"]["inode"] = -1;
    EXPECT_THROW(fromDom<Recovery>(negativeInode), JsonDecodeError);
}

TEST(LUTOption, ANameWithoutUrlDiffersFromOneWithUrl) {
    LUTOption bare{"Teal", std::nullopt};
    LUTOption linked{"Teal", Url::fromFilePath("/l/teal.cube")};
    EXPECT_NE(bare, linked);
    // Equal hashes would be legal for unequal options, but this expects the URL to take part in
    // the hash as well as the name.
    EXPECT_NE(std::hash<LUTOption>{}(bare), std::hash<LUTOption>{}(linked));
    EXPECT_EQ(lutRoleFromRawValue("camera"), LUTRole::camera);
    // A text that matches no role gives no value, and no default role is put in its place.
    EXPECT_FALSE(lutRoleFromRawValue("Look"));
}

}  // namespace
}  // namespace kelmo
