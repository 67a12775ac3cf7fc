/*
 * Checks the Grade record: which keys JSON must have, how optionals behave when absent, null or
 * mistyped, what is written back, and how equality and hashing treat zeros, NaN and Unicode text.
 * Two builders mark the extremes, one with just the required keys and one with every optional set,
 * and most tests alter a fresh copy of either. Nested masks and tracks are included so that errors
 * and comparisons are followed down to single samples.
 */
#include "records/Grade.h"

#include "records/JsonCoding.h"
#include "support/JsonDom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <unordered_set>

namespace kelmo {
namespace {

using nlohmann::json;
using test::fromDom;
using test::toDom;

// The failure test loops over this list and erases or replaces each key in requiredOnly, so a new
// required key belongs in both places; otherwise its failures go untested.
const char* const kRequired[] = {"look", "mix", "exposure", "warmth", "tint", "shadows", "highlights", "color"};

// No value here equals the default of a new Grade, so a key that was accepted but not stored would
// show up in the value checks.
json requiredOnly() {
    return json::parse(R"({"look": "Honey", "mix": 0.8, "exposure": 0.5, "warmth": -12, "tint": 3,
                          "shadows": 10, "highlights": -20, "color": 5})");
}

Grade decodeGrade(const json& j) { return fromDom<Grade>(j); }

// Sets all nine optionals. cameraBypassed is false and temporalAmount is 0, so the round trip also
// proves that such values are kept and not taken for absent.
Grade fullGrade() {
    Grade g;
    g.look = "Winter";
    g.mix = 0.6;
    g.exposure = -0.25;
    g.contrastAmount = 12;
    // The escaped bytes are the UTF-8 form of a right arrow, which takes non-ASCII text through
    // the round trip.
    g.camera = "Panasonic V-Log \xE2\x86\x92 SDR";
    g.logExposure = 0.5;
    g.cameraBypassed = false;
    g.crop = Framing{1.5, 1.2, -3.5, 0.4, 0.6};
    LocalMask tracked;
    tracked.exposure = 1;
    tracked.track = MaskTrack{{{1, 0.2, 0.3, 1}, {2, 0.25, 0.35, 1.1}}, 0, 5, true, false, 1.5};
    // The first mask has no track and the second has one; the path test and the key check on
    // masks[0] rely on this order.
    g.masks = std::vector<LocalMask>{LocalMask{0.25, 0.2, 0.3, 0.65, true, 0, 20, -10, std::nullopt}, tracked};
    g.reduction = 30;
    g.retainedDetail = 40;
    g.temporalAmount = 0;
    return g;
}

TEST(GradeCoding, RequiredKeysOnlyDecodeWithEveryOptionalAbsent) {
    const Grade g = decodeGrade(requiredOnly());
    EXPECT_EQ(g.look, "Honey");
    EXPECT_EQ(g.mix, 0.8);
    EXPECT_EQ(g.color, 5);
    EXPECT_FALSE(g.contrastAmount || g.camera || g.logExposure || g.cameraBypassed || g.crop || g.masks ||
                 g.reduction || g.retainedDetail || g.temporalAmount);
    // contrast() turns an absent contrastAmount into 0, so readers need not test the optional.
    EXPECT_EQ(g.contrast(), 0);
}

TEST(GradeCoding, EachRequiredKeyMissingNullOrMistypedFails) {
    for (const char* key : kRequired) {
        json missing = requiredOnly();
        missing.erase(key);
        EXPECT_THROW(decodeGrade(missing), JsonDecodeError) << key << " missing";
        json null = requiredOnly();
        null[key] = nullptr;
        EXPECT_THROW(decodeGrade(null), JsonDecodeError) << key << " null";
        json mistyped = requiredOnly();
        // Picks a value of the wrong kind for the key: a number for look, a string for the numeric
        // ones. The std::string makes the comparison go by text, not by pointer.
        mistyped[key] = std::string(key) == "look" ? json(3) : json("3");
        EXPECT_THROW(decodeGrade(mistyped), JsonDecodeError) << key << " mistyped";
    }
}

TEST(GradeCoding, OptionalsAcceptNullButNotTheWrongType) {
    json j = requiredOnly();
    j["contrastAmount"] = nullptr;
    j["crop"] = nullptr;
    j["somethingNew"] = "ignored";
    const Grade g = decodeGrade(j);
    EXPECT_FALSE(g.contrastAmount);
    EXPECT_FALSE(g.crop);

    // Accepting null does not loosen the type check: true is no number, 1 is no boolean, and an
    // empty array is no crop.
    const std::pair<const char*, json> wrong[] = {
        {"contrastAmount", "12"}, {"camera", 1},       {"logExposure", true}, {"cameraBypassed", 1},
        {"crop", json::array()},  {"masks", json::object()}, {"reduction", "a"}, {"retainedDetail", false},
        {"temporalAmount", json::array()},
    };
    for (const auto& [key, value] : wrong) {
        json bad = requiredOnly();
        bad[key] = value;
        EXPECT_THROW(decodeGrade(bad), JsonDecodeError) << key;
    }
    EXPECT_THROW(decodeGrade(json::array()), JsonDecodeError);
}

TEST(GradeCoding, NestedFailuresNameTheirPath) {
    json j = toDom(fullGrade());
    // The second mask is the one with a track. The reported path runs through both list indexes
    // and ends in the missing key itself.
    j["masks"][1]["track"]["samples"][0].erase("scale");
    try {
        decodeGrade(j);
        FAIL();
    } catch (const JsonDecodeError& e) {
        EXPECT_EQ(e.path(), "masks[1].track.samples[0].scale");
    }
}

TEST(GradeCoding, NewGradeWritesExactlyTheEightRequiredKeys) {
    Grade g;
    json j = toDom(g);
    EXPECT_EQ(j, json::parse(R"({"look": "Clean", "mix": 1, "exposure": 0, "warmth": 0, "tint": 0,
                                 "shadows": 0, "highlights": 0, "color": 0})"));
    // Setting 12 stores the optional, and setting 0 clears it, so a grade whose contrast returns
    // to 0 writes the same eight keys as a new one.
    g.setContrast(12);
    EXPECT_EQ(toDom(g).at("contrastAmount"), 12);
    g.setContrast(0);
    EXPECT_FALSE(toDom(g).contains("contrastAmount"));
    EXPECT_FALSE(g.contrastAmount);
    g.setContrast(-0.0);  // −0 is 0 too
    EXPECT_FALSE(g.contrastAmount);
}

TEST(GradeCoding, FullGradeRoundTrips) {
    const Grade g = fullGrade();
    const json j = toDom(g);
    // Eight required keys plus nine optionals.
    EXPECT_EQ(j.size(), 17u);
    EXPECT_FALSE(j["masks"][0].contains("track"));
    EXPECT_EQ(decodeGrade(json::parse(j.dump())), g);
}

TEST(GradeCoding, NonFiniteValuesFailTheEncode) {
    Grade g;
    g.exposure = std::nan("");
    EXPECT_THROW(encodeJson(g), JsonEncodeError);
    // The check also reaches numbers held deep inside the masks, not just the grade's own.
    Grade h;
    h.masks = std::vector<LocalMask>{LocalMask{}};
    h.masks->front().radius = INFINITY;
    EXPECT_THROW(encodeJson(h), JsonEncodeError);
}

TEST(GradeEquality, ComparesEveryFieldByValue) {
    const Grade base = fullGrade();
    EXPECT_EQ(base, fullGrade());

    Grade stored0 = base;
    stored0.reduction = 0;
    Grade absent = base;
    absent.reduction.reset();
    EXPECT_NE(stored0, absent);  // an absent optional differs from a stored 0

    Grade mask = base;
    // back() is the mask with the track. The difference sits three levels down, in an optional
    // inside an optional inside a list.
    mask.masks->back().track->anchor.reset();
    EXPECT_NE(mask, base);

    Grade negativeZero = Grade{};
    negativeZero.exposure = -0.0;
    EXPECT_EQ(negativeZero, Grade{});
    EXPECT_EQ(hashValue(negativeZero), hashValue(Grade{}));

    Grade nan;
    nan.warmth = std::nan("");
    EXPECT_FALSE(nan == nan);  // a NaN is never equal, not even to itself
}

TEST(GradeEquality, TextsCompareUnderCanonicalEquivalence) {
    // One spelling uses the single character é, the other a plain e followed by a combining
    // accent. The bytes differ, yet the texts are equal, so the hashes must be equal too.
    Grade precomposed, decomposed;
    precomposed.look = "Caf\xC3\xA9";
    decomposed.look = "Cafe\xCC\x81";
    precomposed.camera = "Ang\xC3\xA9lique";
    decomposed.camera = "Ange\xCC\x81lique";
    EXPECT_EQ(precomposed, decomposed);
    EXPECT_EQ(hashValue(precomposed), hashValue(decomposed));
    decomposed.camera.reset();
    EXPECT_NE(precomposed, decomposed);
}

TEST(GradeEquality, HashingFollowsEquality) {
    std::unordered_set<Grade> set{Grade{}, fullGrade()};
    Grade copy = fullGrade();
    EXPECT_EQ(set.count(copy), 1u);
    copy.crop->angle = -0.0;
    Grade zeroAngle = fullGrade();
    zeroAngle.crop->angle = 0;
    EXPECT_EQ(copy, zeroAngle);
    EXPECT_EQ(hashValue(copy), hashValue(zeroAngle));
    // The set holds the grade with the original crop angle of -3.5, so the edited copy is no
    // longer found.
    EXPECT_EQ(set.count(copy), 0u);
}

}  // namespace
}  // namespace kelmo
