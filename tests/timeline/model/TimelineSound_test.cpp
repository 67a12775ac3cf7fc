/*
 * Checks a single timeline sound: the limits on its times, fades, volume and source, its JSON
 * form, and the names of its roles. Two helpers build a valid sound with chosen times or a chosen
 * source, so a test can move one value just across its limit. The coding tests start from a fixed
 * JSON text and damage one key at a time.
 */
#include "timeline/model/TimelineSound.h"

#include "records/JsonCoding.h"
#include "support/JsonDom.h"

#include <gtest/gtest.h>

#include <limits>

namespace kelmo {
namespace {

using nlohmann::json;
using test::fromDom;
using test::toDom;

// The defaults give a valid sound of 2 s without fades, so a test names only the values it puts
// under strain.
TimelineSound sound(double start = 0, double end = 2, double fadeIn = 0, double fadeOut = 0) {
    TimelineSound s;
    s.source = Url::fromFilePath("/Users/me/Music/theme.mp3");
    s.start = start;
    s.end = end;
    s.level = TimelineLevel{0.8, fadeIn, fadeOut};
    return s;
}

// Text that does not parse gets a file address without a sound extension. It therefore counts as
// invalid, instead of passing with the helper's good source.
TimelineSound withSource(const char* text) {
    TimelineSound s = sound();
    if (auto url = Url::parse(text)) s.source = *url;
    else s.source = *Url::parse("file:///placeholder", *Url::parse("file:///base/"));
    return s;
}

TEST(TimelineSoundValidity, LengthIsTestedOnTheComputedDifference) {
    EXPECT_FALSE(sound(0, 0.0009).isValid());
    EXPECT_TRUE(sound(0, 0.001).isValid());
    EXPECT_FALSE(sound(10, 10.001).isValid());  // 10.001 − 10 falls just short of 0.001
    EXPECT_FALSE(sound(2, 1).isValid());
}

// The two fades together may exceed the length by a rounding error only: 2.000005 s on a 2 s sound
// passes, 2.001 s does not.
TEST(TimelineSoundValidity, FadesMustFitTheLengthWithinTheTolerance) {
    EXPECT_TRUE(sound(0, 2, 1, 1).isValid());
    EXPECT_TRUE(sound(0, 2, 1, 1.000005).isValid());
    EXPECT_FALSE(sound(0, 2, 1, 1.001).isValid());
    EXPECT_FALSE(sound(0, 2, -0.1, 0).isValid());
    EXPECT_FALSE(sound(0, 2, std::numeric_limits<double>::infinity(), 0).isValid());
    EXPECT_FALSE(sound(0, 2, 0, std::nan("")).isValid());
}

TEST(TimelineSoundValidity, SourceMustBeAnAbsoluteLocalSoundFile) {
    // The extension is matched without regard to case. A host name is refused, even localhost, and
    // so is a file address without a leading slash in its path.
    const std::pair<const char*, bool> cases[] = {
        {"file:///a/b.wav", true},          {"file:///a/b.WAV", true},
        {"file:///a/b.Mov", true},          {"file:///a/b.flac", true},
        {"file:///a/b.ogg", false},         {"file:///a/b", false},
        {"file://server/a/b.wav", false},   {"file://localhost/a/b.wav", false},
        {"file:a/b.wav", false},            {"https://example.com/a.wav", false},
        {"file:///a/b%ZZ.wav", false},      {"file:///a/b%20c.aiff", true},
    };
    for (const auto& [text, valid] : cases) EXPECT_EQ(withSource(text).isValid(), valid) << text;

    // This resolves to /a/b.wav, a path that passes above. It fails because the address is still
    // held relative to a base.
    TimelineSound relative = sound();
    relative.source = *Url::parse("b.wav", *Url::parse("file:///a/"));
    EXPECT_FALSE(relative.isValid());
}

TEST(TimelineSoundValidity, TimesLieWithinAYearAndLevelsWithinRange) {
    TimelineSound s = sound();
    // The limit is 365 days of 86,400 s and is itself allowed. It holds for the end as well as the
    // offset.
    s.offset = 31'536'000;
    EXPECT_TRUE(s.isValid());
    s.offset = 31'536'000.5;
    EXPECT_FALSE(s.isValid());
    s.offset = std::nan("");
    EXPECT_FALSE(s.isValid());
    EXPECT_FALSE(sound(-1, 2).isValid());
    EXPECT_FALSE(sound(0, 31'536'001).isValid());

    TimelineSound loud = sound();
    loud.level.volume = 1.01;
    EXPECT_FALSE(loud.isValid());
    loud.level.volume = 0;
    EXPECT_TRUE(loud.isValid());

    // Muting, role and ducking take no part.
    TimelineSound other = sound();
    other.muted = true;
    other.role = TimelineRole::effect;
    other.ducking = true;
    EXPECT_TRUE(other.isValid());
}

// The id is in lower case and there is a key the sound does not know. Decoding must accept both,
// so newer files with extra keys still load.
json soundJson() {
    return json::parse(R"({"id": "e621e1f8-c36c-495a-93fc-0c247a3e6e5f", "source": "file:///a/theme.m4a",
        "offset": 1.5, "start": 0, "end": 12, "muted": false,
        "level": {"volume": 0.5, "fadeIn": 1, "fadeOut": 2}, "role": "voice", "ducking": true,
        "extra": [1, 2]})");
}

TEST(TimelineSoundCoding, EveryKeyIsRequired) {
    const TimelineSound s = fromDom<TimelineSound>(soundJson());
    EXPECT_EQ(s.id.string(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(s.role, TimelineRole::voice);
    EXPECT_EQ(s.level, (TimelineLevel{0.5, 1, 2}));
    EXPECT_TRUE(s.ducking);

    for (const char* key : {"id", "source", "offset", "start", "end", "muted", "level", "role", "ducking"}) {
        json missing = soundJson();
        missing.erase(key);
        EXPECT_THROW(fromDom<TimelineSound>(missing), JsonDecodeError) << key;
        // A null is treated like a missing key and does not fall back to a default.
        json null = soundJson();
        null[key] = nullptr;
        EXPECT_THROW(fromDom<TimelineSound>(null), JsonDecodeError) << key;
    }
    for (const char* key : {"volume", "fadeIn", "fadeOut"}) {
        json j = soundJson();
        j["level"].erase(key);
        EXPECT_THROW(fromDom<TimelineSound>(j), JsonDecodeError) << key;
    }
    // Role names are matched exactly, so a capital letter, an unknown name or a number is an error
    // rather than a default role.
    for (const json& role : {json("Music"), json("sfx"), json(0)}) {
        json j = soundJson();
        j["role"] = role;
        EXPECT_THROW(fromDom<TimelineSound>(j), JsonDecodeError) << role;
    }
    json badId = soundJson();
    badId["id"] = "not-an-id";
    EXPECT_THROW(fromDom<TimelineSound>(badId), JsonDecodeError);
}

TEST(TimelineSoundCoding, RoundTripsWithUpperCaseIdentifiers) {
    TimelineSound s = sound(0.5, 3, 0.25, 0.5);
    s.role = TimelineRole::effect;
    s.source = Url::fromFilePath("/a/b c.wav");
    const json j = toDom(s);
    // Nine keys are written, the same number that decoding requires above.
    EXPECT_EQ(j.size(), 9u);
    EXPECT_EQ(j.at("id"), s.id.string());
    EXPECT_EQ(j.at("id").get<std::string>(), s.id.string());
    // The space in the path is percent-encoded in the JSON, and decoding has to undo that for the
    // sound to compare equal.
    EXPECT_EQ(j.at("source"), "file:///a/b%20c.wav");
    EXPECT_EQ(j.at("role"), "effect");
    EXPECT_EQ(fromDom<TimelineSound>(json::parse(j.dump())), s);
}

// The order of the list is part of what is promised, so a new role put in front or between would
// fail here.
TEST(TimelineRoleNames, InTheEditorsOrder) {
    ASSERT_EQ(kTimelineRoles.size(), 3u);
    EXPECT_EQ(rawName(kTimelineRoles[0]), "music");
    EXPECT_EQ(rawName(kTimelineRoles[1]), "voice");
    EXPECT_EQ(rawName(kTimelineRoles[2]), "effect");
    for (auto role : kTimelineRoles) EXPECT_EQ(timelineRoleFromRawName(rawName(role)), role);
    EXPECT_FALSE(timelineRoleFromRawName("Voice"));
}

}  // namespace
}  // namespace kelmo
