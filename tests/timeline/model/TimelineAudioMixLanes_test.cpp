/*
 * Runs TimelineAudioMix::build on generated movie and sound files and checks which lane each piece
 * of audio lands on. Build fills the AudioComposition it is given with tracks of pieces and
 * returns the matching lanes, whose regions name their owner: a cut by index or a sound by id. The
 * last test also passes the lanes through audioMix and renders the result, so composition and
 * ramps are checked together. Positions are in ticks, 600,000 to the second.
 */
#include "timeline/model/TimelineAudioMix.h"

#include "platform/core/Problem.h"
#include "platform/media/AudioMixRenderer.h"
#include "support/BoxWriter.h"
#include "support/SyntheticClip.h"
#include "support/SyntheticSound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace kelmo {
namespace {

using Mix = TimelineAudioMix;
using test::SoundFormat;

MediaTime seconds(double s) { return MediaTime::fromSeconds(s); }

// Rebuilds its scratch folder of sources for each test. The files differ in their number of audio
// tracks (one, two or none), which decides how many lanes a cut needs.
class Lanes : public ::testing::Test {
protected:
    void SetUp() override {
        test::ClipOptions o;
        o.frames = 150;  // 6 s at 25 fps
        o.audioTracks = 1;
        test::writeSyntheticClip(folder.pathOf("one.mov"), o);
        o.audioTracks = 2;
        test::writeSyntheticClip(folder.pathOf("two.mov"), o);
        o.audioTracks = 0;
        test::writeSyntheticClip(folder.pathOf("mute.mov"), o);
        // Two seconds of interleaved stereo at 48,000 frames per second: 48,000 × 2 frames × 2
        // channels. Both channels carry the same 1,000 Hz sine with a peak of 0.5.
        std::vector<float> tone(48000 * 2 * 2);
        for (std::size_t k = 0; k < tone.size() / 2; ++k)
            tone[2 * k] = tone[2 * k + 1] = 0.5f * float(std::sin(2 * std::numbers::pi * 1000 * double(k) / 48000));
        test::writeSound(folder.pathOf("two.wav"), SoundFormat::wav16, {{tone, 2}});  // exactly 2 s
    }
    Mix::Cut cut(const char* file, double from, double to, double at, bool muted = false) const {
        return {folder.urlOf(file), MediaTimeRange::fromSeconds(from, to), seconds(at), muted};
    }
    // The offset is the place on the timeline, while start and end are seconds inside two.wav, so
    // end may not go noticeably past 2.
    TimelineSound sound(double offset, double start, double end) const {
        TimelineSound s;
        s.source = folder.urlOf("two.wav");
        s.offset = offset;
        s.start = start;
        s.end = end;
        return s;
    }
    // Reduces a mix to the owners on each lane, in region order, so a whole layout can be compared
    // at once.
    static std::vector<std::vector<Mix::Owner>> owners(const Mix& mix) {
        std::vector<std::vector<Mix::Owner>> out;
        for (const auto& lane : mix.lanes) {
            out.emplace_back();
            for (const auto& r : lane.regions) out.back().push_back(r.owner);
        }
        return out;
    }
    test::ScratchFolder folder;
};

// The first cut ends at 2 s exactly where the second begins, and touching is enough to need
// another lane. By 4 s the first lane has been idle for 2 s, so the third cut returns to it.
TEST_F(Lanes, TouchingCutsAlternateBetweenTwoLanes) {
    AudioComposition c;
    const Mix mix = Mix::build(c, {cut("one.mov", 0, 2, 0), cut("one.mov", 2, 4, 2), cut("one.mov", 1, 3, 4)}, seconds(6),
                               TimelineMix{{{}, {}, {}}, {}, 1});
    using O = std::vector<Mix::Owner>;
    EXPECT_EQ(owners(mix), (std::vector<O>{{std::size_t(0), std::size_t(2)}, {std::size_t(1)}}));
    EXPECT_EQ(mix.tracks(), (std::vector<int>{0, 1}));
    ASSERT_EQ(c.tracks.size(), 2u);
    // C's piece is its own source range, placed at its start.
    EXPECT_EQ(c.tracks[0].pieces[1].at, 4 * 600000);
    EXPECT_EQ(c.tracks[0].pieces[1].source, MediaTimeRange::fromSeconds(1, 3));
}

// Both tracks of two.mov play at the same time, so they need two lanes, and both regions carry
// trackCount 2, by which audioMix later divides the level. The cut without audio tracks and the
// muted cut add no regions.
TEST_F(Lanes, EveryAudioTrackOfAFileGetsARegionOnALaneOfItsOwn) {
    AudioComposition c;
    const Mix mix = Mix::build(c, {cut("two.mov", 0, 2, 0), cut("mute.mov", 0, 2, 2), cut("one.mov", 0, 2, 4, true)},
                               seconds(6), TimelineMix{{{}, {}, {}}, {}, 1});
    ASSERT_EQ(mix.lanes.size(), 2u);
    for (const auto& lane : mix.lanes) {
        ASSERT_EQ(lane.regions.size(), 1u);
        EXPECT_EQ(lane.regions[0].trackCount, 2);
        EXPECT_EQ(lane.regions[0].owner, Mix::Owner{std::size_t(0)});
    }
    EXPECT_EQ(c.tracks[0].pieces[0].trackIndex != c.tracks[1].pieces[0].trackIndex, true);
}

TEST_F(Lanes, SoundsShareALaneOnlyFiftyMillisecondsApart) {
    struct Case {
        double secondOffset;
        std::size_t lanes;
    };
    // The sound at 0 ends at 1 s. A start at 1.04 leaves 40 ms and needs a second lane, 1.05
    // leaves the full 50 ms and may share, and 0.5 overlaps.
    for (const Case c : {Case{1.04, 2}, Case{1.05, 1}, Case{0.5, 2}}) {
        TimelineMix mix;
        // Listed with the later sound first, so the order on the lanes must come from the offsets
        // and not from the list.
        mix.sounds = {sound(c.secondOffset, 0, 1), sound(0, 0, 1)};
        AudioComposition composition;
        const Mix lanes = Mix::build(composition, {}, seconds(10), mix);
        EXPECT_EQ(lanes.lanes.size(), c.lanes) << c.secondOffset;
        // Sorted by offset: the sound at 0 comes first.
        EXPECT_EQ(lanes.lanes[0].regions[0].owner, Mix::Owner{mix.sounds[1].id}) << c.secondOffset;
    }
}

TEST_F(Lanes, SoundsAtOrPastTheEndAndMutedSoundsAreLeftOut) {
    TimelineMix mix;
    TimelineSound muted = sound(0, 0, 1);
    muted.muted = true;
    // With the timeline ending at 3 s, the sound at 3 has nothing to play. The one at 2.5 is
    // shortened to half a second, both in its region and in the source range it reads.
    mix.sounds = {sound(3, 0, 1), sound(2.5, 0, 1), muted};
    AudioComposition c;
    const Mix lanes = Mix::build(c, {}, seconds(3), mix);
    ASSERT_EQ(lanes.lanes.size(), 1u);
    ASSERT_EQ(lanes.lanes[0].regions.size(), 1u);
    EXPECT_EQ(lanes.lanes[0].regions[0].range, MediaTimeRange::fromSeconds(2.5, 3));
    EXPECT_EQ(c.tracks[0].pieces[0].source, MediaTimeRange::fromSeconds(0, 0.5));
    EXPECT_EQ(Mix::build(c, {}, seconds(3), TimelineMix{{}, {muted}, 1}).lanes.size(), 0u);
}

TEST_F(Lanes, AnEndJustPastTheFileIsToleratedAndFurtherIsRefused) {
    AudioComposition c;
    // The file lasts 2 s: an end 0.05 ms past it is accepted, and one 1 ms past it throws a
    // Problem naming the file.
    EXPECT_EQ(Mix::build(c, {}, seconds(5), TimelineMix{{}, {sound(0, 1, 2.00005)}, 1}).lanes.size(), 1u);
    try {
        Mix::build(c, {}, seconds(5), TimelineMix{{}, {sound(0, 1, 2.001)}, 1});
        ADD_FAILURE() << "placed";
    } catch (const Problem& p) {
        EXPECT_STREQ(p.what(), "Check the in and out points of two.wav.");
    }
}

TEST_F(Lanes, FailuresGiveTheirSentences) {
    struct Case {
        const char* name;
        TimelineMix mix;
        std::string sentence;
    };
    TimelineSound unreadable = sound(0, 0, 1);
    unreadable.source = folder.write("notes.mp3", "not a song");
    TimelineSound playlist = sound(0, 0, 1);
    playlist.source = folder.write("list.m4a", "#EXTM3U\nfile:///etc/hostname\n");
    // Each row must throw, either for a master above the allowed range or for contents that aren't
    // audio despite the file extension. The playlist text names another file, yet the error must
    // name list.m4a itself.
    const Case cases[] = {
        {"loud master", TimelineMix{{}, {}, 1.5}, "Check the timeline audio settings."},
        {"text as mp3", TimelineMix{{}, {unreadable}, 1}, "Cannot read notes.mp3. Check the original audio file."},
        {"playlist", TimelineMix{{}, {playlist}, 1}, "Cannot read list.m4a. Check the original audio file."},
    };
    for (const Case& k : cases) {
        AudioComposition c;
        try {
            Mix::build(c, {}, seconds(5), k.mix);
            ADD_FAILURE() << k.name;
        } catch (const Problem& p) {
            EXPECT_EQ(std::string(p.what()), k.sentence) << k.name;
        }
        // A failed build must not leave tracks behind in the caller's composition.
        EXPECT_TRUE(c.tracks.empty()) << k.name;
    }
}

TEST_F(Lanes, NothingToPlaceGivesNoLanes) {
    AudioComposition c;
    const Mix mix = Mix::build(c, {}, seconds(5), TimelineMix{});
    EXPECT_TRUE(mix.tracks().empty());
    // Without lanes there is nothing to attach ramps to, so the result is empty rather than a set
    // of zero ramps.
    EXPECT_FALSE(mix.audioMix(TimelineMix{}));
}

TEST_F(Lanes, AToneThroughTheRendererPlaysAtItsLevelFromItsFirstSample) {
    TimelineMix mix;
    mix.sounds = {sound(0.5, 0, 2)};
    mix.sounds[0].level.volume = 0.8;
    mix.master = 0.5;
    AudioComposition c;
    const Mix lanes = Mix::build(c, {}, seconds(3), mix);
    const auto ramps = lanes.audioMix(mix);
    ASSERT_TRUE(ramps);
    AudioMixRenderer renderer(c, *ramps, 0, 3 * 600000);
    std::vector<float> all;
    while (auto block = renderer.nextBlock()) all.insert(all.end(), block->samples.begin(), block->samples.end());
    ASSERT_EQ(all.size(), std::size_t(144000 * 2));
    // The offset of 0.5 s is frame 24,000. Samples are interleaved, so index 2 × 23,999 is the
    // left channel of the last silent frame.
    EXPECT_EQ(all[2 * 23999], 0.0f);
    // The tone's first samples: sin(0) = 0, then sin(2π/48) × 0.5 × 0.4.
    EXPECT_NEAR(all[2 * 24001], 0.2 * std::sin(2 * std::numbers::pi / 48), 1e-4);
    double sum = 0;
    // Frames 30,000 to 110,000 lie well inside the tone. Both channels count, giving 160,000
    // samples. Volume 0.8 × master 0.5 is 0.4, and 20 × log10(0.4) is about −7.96 dB.
    for (std::size_t i = 2 * 30000; i < 2 * 110000; ++i) sum += double(all[i]) * all[i];
    const double rms = std::sqrt(sum / 160000);
    EXPECT_NEAR(20 * std::log10(rms / (0.5 / std::sqrt(2.0))), -7.96, 0.01);
    EXPECT_EQ(all[2 * 120000], 0.0f);  // past its 2 s
}

}  // namespace
}  // namespace kelmo
