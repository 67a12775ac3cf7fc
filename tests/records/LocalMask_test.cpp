/*
 * Checks LocalMask and its nested MaskTrack: default values, JSON coding with and without a track
 * or an anchor, and equality with matching hashes. The coding tests encode a good mask, break one
 * key or type at the level of the mask, track or sample, and expect the whole decode to fail. One
 * shared track builder feeds them, so its three samples and its anchor are assumed by the indexes
 * and counts used later.
 */
#include "records/LocalMask.h"

#include "records/JsonCoding.h"
#include "support/JsonDom.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace kelmo {
namespace {

using nlohmann::json;
using test::fromDom;
using test::toDom;

// Sets the optional anchor and marks just one side as lost, so swapped lostBefore and lostAfter
// flags would not survive a round trip. Each call returns an equal but separate track.
MaskTrack track() {
    MaskTrack t;
    t.samples = {{1.0, 0.2, 0.3, 1}, {1.5, 0.25, 0.3, 1.1}, {2.0, 0.3, 0.32, 1.2}};
    t.start = 0;
    t.end = 5;
    t.lostBefore = true;
    t.anchor = 2.0;
    return t;
}

TEST(LocalMaskRecord, Defaults) {
    const LocalMask m;
    EXPECT_EQ(m.centerX, 0.5);
    EXPECT_EQ(m.centerY, 0.5);
    EXPECT_EQ(m.radius, 0.3);
    EXPECT_EQ(m.feather, 0.65);
    EXPECT_FALSE(m.inverted);
    EXPECT_EQ(m.exposure, 0);
    EXPECT_EQ(m.warmth, 0);
    EXPECT_EQ(m.saturation, 0);
    EXPECT_FALSE(m.track);
}

TEST(LocalMaskCoding, MaskWritesTrackOnlyWhenPresent) {
    // Filled by position, so this line depends on the order in which the members are declared. The
    // empty last member is the track, which must leave no key in the JSON.
    LocalMask m{0.25, 0.2, 0.3, 0.65, true, 1, -20, 15, std::nullopt};
    json j = toDom(m);
    EXPECT_EQ(j, json::parse(R"({"centerX": 0.25, "centerY": 0.2, "radius": 0.3, "feather": 0.65,
                                 "inverted": true, "exposure": 1, "warmth": -20, "saturation": 15})"));
    EXPECT_EQ(fromDom<LocalMask>(json::parse(j.dump())), m);

    m.track = track();
    j = toDom(m);
    EXPECT_EQ(j.at("track").at("anchor"), 2.0);
    EXPECT_EQ(j.at("track").at("samples").size(), 3u);
    EXPECT_EQ(j.at("track").at("samples")[1], json::parse(R"({"seconds": 1.5, "x": 0.25, "y": 0.3, "scale": 1.1})"));
    EXPECT_EQ(fromDom<LocalMask>(json::parse(j.dump())), m);

    // The same rule one level down: an absent anchor leaves no key inside the track object.
    m.track->anchor.reset();
    j = toDom(m);
    EXPECT_FALSE(j.at("track").contains("anchor"));
    EXPECT_EQ(fromDom<LocalMask>(json::parse(j.dump())), m);
}

TEST(LocalMaskCoding, RequiredKeysAndTypesAtEveryLevel) {
    LocalMask m;
    m.track = track();
    // Has every key, optionals included. Each case below changes its own copy, so failures do not
    // build up.
    const json good = toDom(m);

    for (const char* key : {"centerX", "centerY", "radius", "feather", "inverted", "exposure", "warmth", "saturation"}) {
        json j = good;
        j.erase(key);
        EXPECT_THROW(fromDom<LocalMask>(j), JsonDecodeError) << key;
    }
    for (const char* key : {"samples", "start", "end", "lostBefore", "lostAfter"}) {
        json j = good;
        j["track"].erase(key);
        EXPECT_THROW(fromDom<LocalMask>(j), JsonDecodeError) << "track." << key;
    }
    for (const char* key : {"seconds", "x", "y", "scale"}) {
        json j = good;
        // Takes the last of the three samples, which shows that the required keys are checked
        // beyond the first element.
        j["track"]["samples"][2].erase(key);
        EXPECT_THROW(fromDom<LocalMask>(j), JsonDecodeError) << "sample." << key;
    }
    // Each pointer names a value that exists in the good mask. A misspelled one would add an
    // unknown key instead; unknown keys are ignored, so the expected throw would not come.
    const std::pair<json::json_pointer, json> mistyped[] = {
        {json::json_pointer("/inverted"), 1},
        {json::json_pointer("/radius"), true},
        {json::json_pointer("/track"), json::array()},
        {json::json_pointer("/track/lostAfter"), "false"},
        {json::json_pointer("/track/anchor"), "2"},
        {json::json_pointer("/track/samples"), json::object()},
        {json::json_pointer("/track/samples/0/x"), nullptr},
    };
    for (const auto& [pointer, value] : mistyped) {
        json j = good;
        j[pointer] = value;
        EXPECT_THROW(fromDom<LocalMask>(j), JsonDecodeError) << pointer.to_string();
    }

    // Null optionals read as absent; unknown keys are ignored; values are not range checked.
    json j = good;
    j["track"]["anchor"] = nullptr;
    j["track"]["extra"] = 1;
    j["radius"] = 3;
    const LocalMask read = fromDom<LocalMask>(j);
    EXPECT_FALSE(read.track->anchor);
    EXPECT_EQ(read.radius, 3);
    json untracked = good;
    untracked["track"] = nullptr;
    EXPECT_FALSE(fromDom<LocalMask>(untracked).track);
}

TEST(LocalMaskEquality, MemberwiseIncludingTheWholeTrack) {
    LocalMask a, b;
    a.track = track();
    b.track = track();
    EXPECT_EQ(a, b);
    // Equal tracks built by separate calls must hash alike, so the hash has to follow the contents
    // of the sample list and not its storage.
    EXPECT_EQ(hashValue(a), hashValue(b));

    b.track->anchor.reset();
    EXPECT_NE(a, b);  // an absent anchor differs from a present one
    MaskTrack rescaled = track();
    // Raises one scale in the middle sample from 1.1 to 1.2, so equality must compare the samples
    // themselves, not just their number.
    rescaled.samples[1].scale = 1.2;
    LocalMask c;
    c.track = rescaled;
    EXPECT_NE(a, c);
    EXPECT_NE(a, LocalMask{});  // no track at all

    LocalMask zero, negativeZero;
    negativeZero.exposure = -0.0;
    negativeZero.warmth = -0.0;
    EXPECT_EQ(zero, negativeZero);
    EXPECT_EQ(hashValue(zero), hashValue(negativeZero));

    std::unordered_set<LocalMask> set{a, zero};
    // Found through the entry for zero, which works only if both the hash and the comparison treat
    // -0 and 0 as the same.
    EXPECT_EQ(set.count(negativeZero), 1u);
    // MaskTrack can be a set key on its own, apart from the mask that holds it.
    std::unordered_set<MaskTrack> tracks{track()};
    EXPECT_EQ(tracks.count(*a.track), 1u);
}

}  // namespace
}  // namespace kelmo
