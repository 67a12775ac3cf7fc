/*
 * Feeds hand-written lanes and mixes to audioMix and compares the gain ramps that come back, so no
 * media files are needed. Each lane gives one track of ramps in ticks, 600,000 to the second. A
 * region's owner links it to its settings: a cut index looks up mix.levels and a sound id looks up
 * mix.sounds. The closing tests call voiceRanges and duckGain directly, the two steps that find
 * where voices play and how far music dips around them.
 */
#include "timeline/model/TimelineAudioMix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kelmo {
namespace {

using Mix = TimelineAudioMix;

MediaTimeRange span(double start, double end) { return MediaTimeRange::fromSeconds(start, end); }

Mix::Region region(Mix::Owner owner, double start, double end, int trackCount = 1) {
    return {owner, span(start, end), trackCount};
}

// Here end is a timeline position, not a source position. With offset 5 and end 8 the sound reads
// 0 to 3 s of its source.
TimelineSound sound(TimelineRole role, double offset, double end, bool ducking = false, double volume = 1) {
    TimelineSound s;
    s.source = Url::fromFilePath("/tmp/a.wav");
    s.offset = offset;
    s.start = 0;
    s.end = end - offset;
    s.role = role;
    s.ducking = ducking;
    s.level.volume = volume;
    return s;
}

double ticks(double seconds) { return seconds * 600000; }

// The gain of one lane's ramps at a time in seconds.
double gainOf(const AudioMixRamps& ramps, std::size_t lane, double seconds) {
    // Looks the lane up with at, so a lane without a track throws instead of reading past the
    // vector.
    return gainAt(ramps.tracks.at(lane), ticks(seconds));
}

TEST(TimelineAudioMixRamps, CutsPlayAtLevelTimesMasterOverTrackCount) {
    // Lane 0 carries cuts 0 and 2: 0.8 × 0.5 = 0.4 and 0.6 × 0.5 = 0.3. The silent gap from 2 to 4
    // s belongs to the second ramp, which therefore starts at tick 1,200,000. Cut 7 on the last
    // lane has no entry in levels.
    Mix lanes{{{0, {region(std::size_t(0), 0, 2), region(std::size_t(2), 4, 6)}},
               {1, {region(std::size_t(1), 2, 4, 2)}},
               {2, {region(std::size_t(1), 2, 4, 2), region(std::size_t(7), 5, 6)}}}};
    TimelineMix mix;
    mix.levels = {{0.8, 0, 0}, {1, 0, 0}, {0.6, 0, 0}};
    mix.master = 0.5;
    const auto ramps = lanes.audioMix(mix);
    ASSERT_TRUE(ramps);
    EXPECT_EQ(lanes.tracks(), (std::vector<int>{0, 1, 2}));
    ASSERT_EQ(ramps->tracks.size(), 3u);
    // One flat ramp per region, from the end of the lane's previous region (or 0).
    EXPECT_EQ(ramps->tracks[0], (std::vector<GainRamp>{{0, 1200000, 0.4f, 0.4f}, {1200000, 3600000, 0.3f, 0.3f}}));
    // Two audio tracks: each region at half the level.
    EXPECT_EQ(ramps->tracks[1], (std::vector<GainRamp>{{0, 2400000, 0.25f, 0.25f}}));
    // A cut index beyond the levels plays at full volume.
    EXPECT_EQ(ramps->tracks[2].back(), (GainRamp{2400000, 3600000, 0.5f, 0.5f}));
}

TEST(TimelineAudioMixRamps, NoLanesOrAnInvalidMixGiveNone) {
    EXPECT_FALSE(Mix{}.audioMix(TimelineMix{}));
    Mix lanes{{{0, {region(std::size_t(0), 0, 2)}}}};
    // A master above 1 makes the whole mix invalid, so no ramps are returned even though the lanes
    // are usable. The default mix is accepted although it has no level for cut 0.
    TimelineMix loud;
    loud.master = 1.5;
    EXPECT_FALSE(lanes.audioMix(loud));
    EXPECT_TRUE(lanes.audioMix(TimelineMix{}));
}

TEST(TimelineAudioMixRamps, FadesLongerThanTheRegionShrinkInProportion) {
    Mix lanes{{{0, {region(std::size_t(0), 1, 3)}}}};
    TimelineMix mix;
    // The fades ask for 3 + 1 = 4 s in a 2 s region, so both are halved to 1.5 and 0.5 s and meet
    // at 2.5 s with no level stretch between them.
    mix.levels = {{1, 3, 1}};
    const auto ramps = lanes.audioMix(mix);
    ASSERT_TRUE(ramps);
    // Held at the first instant's gain up to the region, then 1.5 s in and 0.5 s out.
    EXPECT_EQ(ramps->tracks[0], (std::vector<GainRamp>{{0, ticks(1), 0, 0}, {ticks(1), ticks(2.5), 0, 1},
                                                       {ticks(2.5), ticks(3), 1, 0}}));
}

// Voice ranges in timeline seconds, with the dip expected at chosen times while music plays from 0
// to 20 s. The gains leave out the master, which the test multiplies back in.
struct DuckCase {
    const char* name;
    std::vector<std::pair<double, double>> voices;
    std::vector<std::pair<double, double>> gains;  // time, expected gain ÷ v
};

TEST(TimelineAudioMixRamps, MusicDipsUnderVoice) {
    // The dip starts 0.15 s before a voice, reaches 0.25 as it begins and takes 0.3 s to recover
    // after it. At 4.925 the way down is half done: (1 + 0.25) / 2 = 0.625. A 0.4 s pause is too
    // short for release plus lead, so the music stays down; after a 0.5 s pause it is back at full
    // level from 8.3 to 8.35.
    const DuckCase cases[] = {
        {"one voice", {{5, 8}}, {{0, 1}, {4.85, 1}, {4.925, 0.625}, {5, 0.25}, {6.5, 0.25}, {8, 0.25}, {8.15, 0.625},
                                 {8.3, 1}, {15, 1}}},
        {"merged at 8.4", {{5, 8}, {8.4, 10}}, {{4.85, 1}, {5, 0.25}, {8.3, 0.25}, {8.35, 0.25}, {10, 0.25}, {10.3, 1}}},
        {"apart at 8.5", {{5, 8}, {8.5, 10}}, {{8, 0.25}, {8.3, 1}, {8.35, 1}, {8.5, 0.25}, {10.3, 1}}},
    };
    for (const DuckCase& c : cases) {
        TimelineMix mix;
        mix.master = 0.8;
        const TimelineSound music = sound(TimelineRole::music, 0, 20, true);
        mix.sounds.push_back(music);
        Mix lanes{{{0, {region(music.id, 0, 20)}}}};
        for (std::size_t i = 0; i < c.voices.size(); ++i) {
            const TimelineSound voice = sound(TimelineRole::voice, c.voices[i].first, c.voices[i].second);
            mix.sounds.push_back(voice);
            // The voices go on lanes after the music's lane 0, so ducking must look across all the
            // lanes and not just along one.
            lanes.lanes.push_back({int(i + 1), {region(voice.id, c.voices[i].first, c.voices[i].second)}});
        }
        const auto ramps = lanes.audioMix(mix);
        ASSERT_TRUE(ramps) << c.name;
        for (auto [t, g] : c.gains) EXPECT_NEAR(gainOf(*ramps, 0, t), 0.8 * g, 1e-6) << c.name << " at " << t;
        // The voices themselves are never ducked.
        EXPECT_NEAR(gainOf(*ramps, 1, c.voices[0].first + 0.1), 0.8, 1e-6) << c.name;
    }
}

TEST(TimelineAudioMixRamps, OnlyAudibleVoiceDucksOnlyDuckingMusic) {
    struct Case {
        const char* name;
        TimelineSound voice;
        TimelineSound other;
        bool ducked;
    };
    TimelineSound mutedVoice = sound(TimelineRole::voice, 5, 8);
    mutedVoice.muted = true;
    // Only the first row may duck. The others each change one condition: the voice is muted, has
    // volume 0 or has another role, or the sound under it lacks the ducking flag or isn't music.
    const Case cases[] = {
        {"voice ducks music", sound(TimelineRole::voice, 5, 8), sound(TimelineRole::music, 0, 20, true), true},
        {"muted voice", mutedVoice, sound(TimelineRole::music, 0, 20, true), false},
        {"silent voice", sound(TimelineRole::voice, 5, 8, false, 0), sound(TimelineRole::music, 0, 20, true), false},
        {"effect as voice", sound(TimelineRole::effect, 5, 8), sound(TimelineRole::music, 0, 20, true), false},
        {"music without ducking", sound(TimelineRole::voice, 5, 8), sound(TimelineRole::music, 0, 20), false},
        {"effect with ducking", sound(TimelineRole::voice, 5, 8), sound(TimelineRole::effect, 0, 20, true), false},
    };
    for (const Case& c : cases) {
        TimelineMix mix;
        mix.sounds = {c.other, c.voice};
        Mix lanes{{{0, {region(c.other.id, 0, 20)}}, {1, {region(c.voice.id, 5, 8)}}}};
        const auto ramps = lanes.audioMix(mix);
        ASSERT_TRUE(ramps) << c.name;
        // Six seconds lies inside the voice's 5 to 8 s, where a full dip would read 0.25. An
        // unducked sound must also stay a single flat ramp, with no needless breakpoints.
        EXPECT_NEAR(gainOf(*ramps, 0, 6), c.ducked ? 0.25 : 1, 1e-6) << c.name;
        if (!c.ducked) EXPECT_EQ(ramps->tracks[0].size(), 1u) << c.name;
    }
}

TEST(TimelineAudioMixRamps, SegmentsWhereFadeAndDuckChangeTogetherTakeSixteenSteps) {
    TimelineSound music = sound(TimelineRole::music, 0, 10, true);
    // The fade out runs from 8 to 10 s and the dip begins at 9 − 0.15 = 8.85. The voice goes on
    // past the end of the music, so no release falls inside the region.
    music.level.fadeOut = 2;
    const TimelineSound voice = sound(TimelineRole::voice, 9, 12);
    TimelineMix mix;
    mix.sounds = {music, voice};
    Mix lanes{{{0, {region(music.id, 0, 10)}}, {1, {region(voice.id, 9, 12)}}}};
    const auto ramps = lanes.audioMix(mix);
    ASSERT_TRUE(ramps);
    const std::vector<GainRamp>& r = ramps->tracks[0];
    // Breakpoints 0, 8, 8.85, 9, 10: one flat ramp, 16, 16, one.
    ASSERT_EQ(r.size(), 34u);
    // Index 0 is the flat ramp, 1 to 16 cover 8 to 8.85, 17 to 32 cover 8.85 to 9, and 33 is the
    // rest. At 9 s the fade is at half and the dip at 0.25, so the last ramp starts at 0.125.
    EXPECT_EQ(r[0], (GainRamp{0, ticks(8), 1, 1}));
    EXPECT_EQ(r[1].start, ticks(8));
    EXPECT_EQ(r[16].end, ticks(8.85));
    EXPECT_EQ(r[17].start, ticks(8.85));
    EXPECT_EQ(r[32].end, ticks(9));
    EXPECT_EQ(r[33], (GainRamp{ticks(9), ticks(10), 0.125f, 0}));
    // Along the curved stretch the steps follow fade × duck.
    const double t = 8.85 + 0.15 / 2;
    // At 8.925 the fade is 0.5375 and the dip 0.625, about 0.336 together. Their product is a
    // curve that straight steps only approximate, hence the wider tolerance.
    EXPECT_NEAR(gainOf(*ramps, 0, t), (10 - t) / 2 * (0.25 + 0.75 * (9 - t) / 0.15), 2e-3);
}

TEST(TimelineAudioMixRamps, AMutedOrRemovedSoundIsOneFlatRampAtZero) {
    TimelineSound muted = sound(TimelineRole::music, 2, 4);
    muted.muted = true;
    const TimelineSound removed = sound(TimelineRole::music, 5, 6);
    TimelineMix mix;
    mix.sounds = {muted};
    // The second region's owner isn't in mix.sounds. Regions keep their place on the lane in both
    // situations, so they need explicit zero gain.
    Mix lanes{{{0, {region(muted.id, 2, 4), region(removed.id, 5, 6)}}}};
    const auto ramps = lanes.audioMix(mix);
    ASSERT_TRUE(ramps);
    EXPECT_EQ(ramps->tracks[0], (std::vector<GainRamp>{{0, ticks(4), 0, 0}, {ticks(4), ticks(6), 0, 0}}));
}

TEST(TimelineAudioMixRamps, VoiceRangesMergeAtLeadPlusReleaseInDouble) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> voices;
        std::vector<Mix::VoiceRange> merged;
    };
    // Ranges merge when the pause is at most lead plus release, 0.15 + 0.3 s. The first row is out
    // of order, so the result depends on sorting. The last shows that a merged range keeps the
    // later end, 5, and not that of the range added last.
    const Case cases[] = {
        {"0.4 s apart", {{8.4, 10}, {5, 8}}, {{5, 10}}},
        {"0.5 s apart", {{5, 8}, {8.5, 10}}, {{5, 8}, {8.5, 10}}},
        // 0.5 − 0.05 is 0.45 in double, a hair above 0.15 + 0.3.
        {"0.45 in double", {{0, 0.05}, {0.5, 1}}, {{0, 0.05}, {0.5, 1}}},
        {"inside", {{1, 5}, {2, 3}}, {{1, 5}}},
    };
    for (const Case& c : cases) {
        std::vector<TimelineSound> sounds;
        std::unordered_map<Uuid, const TimelineSound*> byId;
        Mix lanes;
        sounds.reserve(c.voices.size());
        for (auto [a, b] : c.voices) {
            sounds.push_back(sound(TimelineRole::voice, a, b));
            lanes.lanes.push_back({int(lanes.lanes.size()), {region(sounds.back().id, a, b)}});
        }
        // The map holds pointers into sounds, so it is filled after the vector has stopped
        // growing; a later reallocation would leave them dangling.
        for (const TimelineSound& s : sounds) byId.emplace(s.id, &s);
        EXPECT_EQ(Mix::voiceRanges(lanes.lanes, byId), c.merged) << c.name;
    }
}

TEST(TimelineAudioMixRamps, DuckGainAroundOneRange) {
    const std::vector<Mix::VoiceRange> ranges{{5, 8}};
    const std::pair<double, double> cases[] = {{4.8, 1}, {4.85, 1}, {4.925, 0.625}, {5, 0.25}, {8, 0.25}, {8.3, 1}, {9, 1}};
    for (auto [t, g] : cases) EXPECT_NEAR(Mix::duckGain(ranges, t), g, 1e-12) << t;
    // With no voice ranges the gain is exactly 1, so music without voices isn't altered.
    EXPECT_EQ(Mix::duckGain({}, 3), 1);
}

}  // namespace
}  // namespace kelmo
