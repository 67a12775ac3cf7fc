/*
 * Checks how a Frame decodes from JSON, encodes back, compares, and switches between its two
 * grades, and how a poster position is clamped. The coding tests start from one small valid object
 * and change one thing in a fresh copy, so a thrown JsonDecodeError can be traced to that change.
 * A second, fully populated frame serves the round trip and the equality tests. The version test
 * is one running sequence on a single frame, so its steps depend on their order.
 */
#include "records/Frame.h"

#include "records/JsonCoding.h"
#include "support/JsonDom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kelmo {
namespace {

using nlohmann::json;
using test::fromDom;
using test::toDom;

// Holds just the required keys, with the grade spelled out at its default values so that the
// decoded result can be compared with Grade{}. Each call parses a new object, which callers are
// free to damage.
json minimalFrame() {
    return json::parse(R"({"url": "file:///Volumes/Card/A001.mov", "needsBalance": true,
        "grade": {"look": "Clean", "mix": 1, "exposure": 0, "warmth": 0, "tint": 0,
                  "shadows": 0, "highlights": 0, "color": 0}})");
}

Frame decodeFrame(const json& j) { return fromDom<Frame>(j); }

// Gives every optional member a value. The two grades differ (look "Mist" in one, exposure 1 in
// the other), so a coder that mixed up grade and alternate would fail the round trip.
Frame fullFrame() {
    Frame f;
    f.url = Url::fromFilePath("/Users/me/Shoot day/A001.MOV");
    f.grade.look = "Mist";
    f.needsBalance = false;
    f.alternate = Grade{};
    f.alternate->exposure = 1;
    // A present false, which has to be written and read back as false and not dropped as if it
    // were absent.
    f.versionB = false;
    f.position = 0.25;
    f.trim = ClipRange{1.5, 8};
    f.detectedCamera = CameraProfile::sLog3Cine;
    f.flag = ShotFlag::reject;
    return f;
}

TEST(FrameCoding, RequiredKeysAndTheirFailures) {
    const Frame f = decodeFrame(minimalFrame());
    EXPECT_EQ(f.url.string(), "file:///Volumes/Card/A001.mov");
    EXPECT_TRUE(f.needsBalance);
    EXPECT_EQ(f.grade, Grade{});
    // An optional converts to true when it holds something, whatever that is, so a versionB
    // decoded as false would fail here too.
    EXPECT_FALSE(f.alternate || f.versionB || f.position || f.trim || f.detectedCamera || f.flag);

    // For a required key, null is refused just as a missing key is; neither falls back to a
    // default.
    for (const char* key : {"url", "grade", "needsBalance"}) {
        json missing = minimalFrame();
        missing.erase(key);
        EXPECT_THROW(decodeFrame(missing), JsonDecodeError) << key;
        json null = minimalFrame();
        null[key] = nullptr;
        EXPECT_THROW(decodeFrame(null), JsonDecodeError) << key;
    }
    // The value is a JSON string, as it should be, but decoding still fails because the text does
    // not form a URL.
    json badUrl = minimalFrame();
    badUrl["url"] = "no scheme here";
    EXPECT_THROW(decodeFrame(badUrl), JsonDecodeError);
    // A failure inside the nested grade fails the whole frame; it does not leave a default grade
    // behind.
    json badGrade = minimalFrame();
    badGrade["grade"].erase("tint");
    EXPECT_THROW(decodeFrame(badGrade), JsonDecodeError);
}

TEST(FrameCoding, FlagAndCameraTextsMustNameACase) {
    // Paired by index with the accepted list below, so both must grow together. Matching is
    // case-sensitive: "pick" decodes and "Pick" throws. Null is accepted because both members are
    // optional.
    const std::pair<const char*, json> cases[] = {
        {"flag", "pick"},   {"flag", "reject"},   {"flag", "Pick"}, {"flag", ""},
        {"flag", 1},        {"flag", nullptr},    {"detectedCamera", "vLog"},
        {"detectedCamera", "VLog"}, {"detectedCamera", "rec709"}, {"detectedCamera", nullptr},
    };
    const bool accepted[] = {true, true, false, false, false, true, true, false, false, true};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        json j = minimalFrame();
        j[cases[i].first] = cases[i].second;
        if (accepted[i]) EXPECT_NO_THROW(decodeFrame(j)) << cases[i].first << " " << cases[i].second;
        else EXPECT_THROW(decodeFrame(j), JsonDecodeError) << cases[i].first << " " << cases[i].second;
    }
    // The loop shows only whether a text is accepted; here the decoded values must be the matching
    // enum cases.
    json picked = minimalFrame();
    picked["flag"] = "pick";
    picked["detectedCamera"] = "canonLog3BT709";
    const Frame f = decodeFrame(picked);
    EXPECT_EQ(f.flag, ShotFlag::pick);
    EXPECT_EQ(f.detectedCamera, CameraProfile::canonLog3BT709);
}

TEST(FrameCoding, FullFrameRoundTripsAndWritesOnlyPresentKeys) {
    const Frame f = fullFrame();
    const json j = toDom(f);
    // The space in the file path is percent-encoded, so "Shoot day" is written as "Shoot%20day".
    EXPECT_EQ(j.at("url"), "file:///Users/me/Shoot%20day/A001.MOV");
    EXPECT_EQ(j.at("detectedCamera"), "sLog3Cine");
    EXPECT_EQ(j.at("flag"), "reject");
    EXPECT_EQ(j.at("versionB"), false);
    EXPECT_EQ(j.at("trim"), json::parse(R"({"start": 1.5, "end": 8})"));
    // Dumping and parsing again puts real JSON text between encode and decode, so numbers have to
    // survive being printed.
    EXPECT_EQ(decodeFrame(json::parse(j.dump())), f);

    // With no optional set, just url, grade and needsBalance are written. A size of 3 also rules
    // out nulls standing in for absent members.
    Frame plain;
    plain.url = f.url;
    const json k = toDom(plain);
    EXPECT_EQ(k.size(), 3u);
}

// versionB has three states: absent, false and true. fullFrame stores false, so resetting it in
// one copy is the only difference between the first unequal pair.
TEST(FrameEquality, VersionBAbsentAndFalseDiffer) {
    Frame a = fullFrame(), b = fullFrame();
    EXPECT_EQ(a, b);
    a.versionB.reset();
    EXPECT_NE(a, b);
    // Resetting this side as well makes the two frames equal again, which leaves the flag as the
    // sole difference.
    b.versionB.reset();
    b.flag = ShotFlag::pick;
    EXPECT_NE(a, b);
}

TEST(FrameVersions, SwitchingCopiesThenSwaps) {
    Frame f;
    f.grade.exposure = 0.7;
    const Grade original = f.grade;

    f.selectVersion(false);  // A is already shown: nothing changes, versionB stays absent
    EXPECT_FALSE(f.versionB);
    EXPECT_FALSE(f.alternate);

    f.selectVersion(true);
    EXPECT_EQ(f.grade, original);
    EXPECT_EQ(f.alternate, original);
    EXPECT_EQ(f.versionB, true);

    f.grade.exposure = -1;  // edit B
    // A swap at this point would bring back 0.7, so selecting the version already shown must leave
    // both grades alone.
    f.selectVersion(true);  // already B
    EXPECT_EQ(f.grade.exposure, -1);

    f.selectVersion(false);
    EXPECT_EQ(f.grade, original);
    EXPECT_EQ(f.alternate->exposure, -1);
    // Going back to A stores false; the absent state from before the first switch does not return.
    EXPECT_EQ(f.versionB, false);

    f.selectVersion(true);
    EXPECT_EQ(f.grade.exposure, -1);
    EXPECT_EQ(f.alternate, original);
}

// Positions are fractions of the clip. With a usable trim of 2 to 4 s in a 10 s clip, the lowest
// is 2 / 10 = 0.2 and the highest is (4 - 0.75 / 30) / 10 = 0.3975. For a 10 s frame the upper
// limit would be 4 - 7.5 = -3.5 s, below the start, and the start wins. An unusable trim is
// ignored, and the position is then limited to 0 through 1.
TEST(PosterPosition, ClampsIntoTheTrimOrTheClip) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double p, d, f;
        std::optional<ClipRange> trim;
        double expected;
    } cases[] = {
        {0.5, 10, 1.0 / 30, ClipRange{2, 4}, 0.3975},       // ¾ frame before the trim end
        {0.5, 10, 1.0 / 30, ClipRange{2, 10.001}, 0.5},     // trim ends beyond the clip: unusable
        {0.1, 10, 1.0 / 30, ClipRange{2, 4}, 0.2},          // raised to the trim start
        {0.3, 10, 1.0 / 30, ClipRange{2, 4}, 0.3},          // inside: unchanged
        {0.5, 10, 1.0 / 30, ClipRange{2, 10.0001}, 0.5},    // within the tolerance: usable, p inside
        {0.999, 10, 1.0 / 30, ClipRange{2, 10.0001}, (10.0001 - 0.025) / 10},
        {0.5, 10, 10, ClipRange{2, 4}, 0.2},                // a long frame: latest is the start
        {0.5, 10, 1.0 / 30, ClipRange{4, 4}, 0.5},          // empty trim: unusable
        {0.5, 10, 1.0 / 30, ClipRange{-1, 4}, 0.5},         // negative start: unusable
        {0.5, 0, 1.0 / 30, ClipRange{0, 0.00005}, 0.5},     // no duration: unusable
        {0.5, 10, 1.0 / 30, ClipRange{nan, 4}, 0.5},
        {nan, 10, 1.0 / 30, ClipRange{2, 4}, 0.2},          // not a number: the trim start
        {1.7, 10, 1.0 / 30, std::nullopt, 1},
        {-0.2, 10, 1.0 / 30, std::nullopt, 0},
        {nan, 10, 1.0 / 30, std::nullopt, 0},
        {inf, 10, 1.0 / 30, std::nullopt, 1},
        {0.42, 10, 1.0 / 30, std::nullopt, 0.42},
    };
    // In a failure message, -99..-99 means that the case had no trim.
    for (const auto& c : cases)
        EXPECT_NEAR(clampPosterPosition(c.p, c.d, c.f, c.trim), c.expected, 1e-12)
            << "p " << c.p << " trim " << (c.trim ? c.trim->start : -99) << ".." << (c.trim ? c.trim->end : -99);
}

// A usable rate is inverted, 1 / 25 = 0.04. Zero, negative and NaN rates give 1/30, so the result
// stays finite and positive for them.
TEST(PosterPosition, FrameDurationFallsBackToThirtyFrames) {
    EXPECT_DOUBLE_EQ(posterFrameDuration(25), 0.04);
    EXPECT_DOUBLE_EQ(posterFrameDuration(0), 1.0 / 30);
    EXPECT_DOUBLE_EQ(posterFrameDuration(-24), 1.0 / 30);
    EXPECT_DOUBLE_EQ(posterFrameDuration(std::nan("")), 1.0 / 30);
}

}  // namespace
}  // namespace kelmo
