// The soundtrack: which sources are read, the gapless mixdown with silence in
// bounded buffers, and the 24-bit conversion.
#include "platform/core/Problem.h"
#include "support/BoxWriter.h"
#include "support/SyntheticClip.h"
#include "timeline/export/Soundtrack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

namespace kelmo {
namespace {

using namespace timeline_export;

// Keeps every buffer's position and length apart from the joined samples, so a test can check both
// how the sound was divided and what it holds. Samples are interleaved stereo, two floats to a
// frame, so the sample count is twice the frame count.
struct RecordingSink final : SoundSink {
    struct Buffer {
        std::int64_t position;
        std::size_t frames;
    };
    void append(const float* s, std::size_t frames, std::int64_t position) override {
        buffers.push_back({position, frames});
        samples.insert(samples.end(), s, s + 2 * frames);
    }
    std::vector<Buffer> buffers;
    std::vector<float> samples;
};

TEST(Soundtrack, SilenceGoesOutInBuffersOfAtMost8192Frames) {
    RecordingSink sink;
    std::int64_t position = 0;
    // The first argument is the frame to fill up to, and position is moved there by the call: 8192
    // + 8192 + 3616 = 20000.
    appendSilence(20000, position, sink, CancellationToken());
    ASSERT_EQ(sink.buffers.size(), 3u);
    EXPECT_EQ(sink.buffers[0].frames, 8192u);
    EXPECT_EQ(sink.buffers[1].frames, 8192u);
    EXPECT_EQ(sink.buffers[2].frames, 3616u);
    EXPECT_EQ(sink.buffers[1].position, 8192);
    EXPECT_EQ(sink.buffers[2].position, 16384);
    EXPECT_EQ(position, 20000);
    EXPECT_TRUE(std::all_of(sink.samples.begin(), sink.samples.end(), [](float v) { return v == 0.0f; }));
    // The position is already at 20000, past the requested end of 10, so there is nothing to fill
    // and no buffer goes out, not even an empty one.
    appendSilence(10, position, sink, CancellationToken());
    EXPECT_EQ(sink.buffers.size(), 3u);
}

TEST(Soundtrack, TwentyFourBitSamplesSaturateAndNonFiniteOnesBecomeZero) {
    const float in[] = {0.0f, 1.0f, -1.0f, 2.0f, -7.0f, 0.5f, std::numeric_limits<float>::quiet_NaN(),
                        std::numeric_limits<float>::infinity()};
    std::uint8_t out[3 * 8];
    // Each sample takes three bytes, lowest byte first; the lambda below puts them together again
    // in that order.
    toSigned24(in, 8, out);
    const auto value = [&](int i) {
        std::int32_t v = out[3 * i] | (out[3 * i + 1] << 8) | (out[3 * i + 2] << 16);
        // Bit 23 is the sign of a 24-bit value. Taking off 2^24 extends it to 32 bits: 0x800000
        // becomes 8388608 - 16777216 = -8388608.
        return v & 0x800000 ? v - 0x1000000 : v;
    };
    // Full scale is 2^23, so 1.0 would give 8388608, one more than 24 bits can hold, and stops at
    // 8388607, while -1.0 fits exactly. Infinity becomes 0 like NaN instead of saturating.
    const std::int32_t expected[] = {0, 8388607, -8388608, 8388607, -8388608, 4194304, 0, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(value(i), expected[i]) << i;
    EXPECT_EQ(saneSample(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ(saneSample(-3), -1.0f);
}

class SoundtrackClips : public ::testing::Test {
protected:
    // Opens one cut with the trim and the start and end arguments in agreement. The time passed as
    // at is the cut's place on the timeline; handing over the previous shot's end() lays cuts back
    // to back without a gap.
    TimelineShot shot(const char* name, double start, double end, const MediaTime& at, bool muted = false) {
        return openShot(assets, [&] {
            Frame f;
            f.url = folder.urlOf(name);
            f.trim = ClipRange{start, end};
            return f;
        }(), muted, start, end, at, CancellationToken());
    }
    void clip(const char* name, std::vector<test::ClipSound> sounds) {
        test::ClipOptions o;
        o.width = 32;
        o.height = 32;
        o.frames = 25;
        o.sounds = std::move(sounds);
        test::writeSyntheticClip(folder.pathOf(name), o);
    }
    test::ScratchFolder folder;
    // Shared by all shots of a test, and declared after the folder so that it is destroyed first,
    // before the folder its assets were read from.
    AssetTable assets;
};

TEST_F(SoundtrackClips, TheDirectPathReadsEachClipAndFillsTheRestWithExactSilence) {
    clip("silent.mov", {});
    clip("two.mov", {{440, 0.5}, {660, 0.5}});
    std::vector<TimelineShot> shots;
    shots.push_back(shot("silent.mov", 0, 0.4, MediaTime::zero()));
    shots.push_back(shot("two.mov", 0, 0.6, shots.back().end()));
    const MediaTime total = shots.back().end();
    // With the default mix a cut without sound adds no slice, so only two.mov is left, with both
    // of its tracks in one composition.
    const std::vector<AudioSlice> slices = buildSoundtrack(shots, total, TimelineMix{}, CancellationToken());
    ASSERT_EQ(slices.size(), 1u);
    ASSERT_EQ(slices[0].composition.tracks.size(), 2u);
    // Two tracks playing together are each brought to a gain of one half, so their sum stays
    // within full scale.
    EXPECT_EQ(slices[0].ramps.tracks[0].back().to, 0.5f);
    EXPECT_EQ(slices[0].ramps.tracks[1].back().to, 0.5f);

    RecordingSink sink;
    mixdownSoundtrack(slices, total, sink, CancellationToken());
    // The cuts last 0.4 s and 0.6 s, one second in all. The first 0.4 s is 19,200 frames, which is
    // where the search for sound starts below.
    ASSERT_EQ(sink.samples.size(), 2u * 48000);  // frame(1 s) frames, whatever the sources
    // The silent first cut is exact zeros; the two tracks at 0.5 each peak near 0.5.
    EXPECT_TRUE(std::all_of(sink.samples.begin(), sink.samples.begin() + 2 * 19200, [](float v) { return v == 0; }));
    float peak = 0;
    for (std::size_t i = 2 * 19200; i < sink.samples.size(); ++i) peak = std::max(peak, std::abs(sink.samples[i]));
    // Each tone has amplitude 0.5 and gain 0.5, so the sum cannot go much above 0.25 + 0.25 = 0.5.
    // Without the halved gains it could come close to 1.
    EXPECT_GT(peak, 0.3f);
    EXPECT_LE(peak, 0.51f);
    // Every buffer has to start where the one before ended, silence and sound alike: a gap or an
    // overlap would shift the rest of the soundtrack.
    std::int64_t next = 0;
    for (const auto& b : sink.buffers) {
        EXPECT_EQ(b.position, next);
        next += std::int64_t(b.frames);
    }
}

TEST_F(SoundtrackClips, MutedOrSilentClipsWithTheDefaultMixGiveNoSoundtrack) {
    clip("silent.mov", {});
    clip("sound.mov", {{440, 0.5}});
    std::vector<TimelineShot> shots;
    shots.push_back(shot("silent.mov", 0, 0.4, MediaTime::zero()));
    // The last argument mutes this cut, so its tone must not count as sound.
    shots.push_back(shot("sound.mov", 0, 0.4, shots.back().end(), true));
    EXPECT_TRUE(buildSoundtrack(shots, shots.back().end(), TimelineMix{}, CancellationToken()).empty());
    // A master below 1 takes the mix road, which finds no sound either.
    TimelineMix quieter;
    quieter.master = 0.5;
    EXPECT_TRUE(buildSoundtrack(shots, shots.back().end(), quieter, CancellationToken()).empty());
}

TEST_F(SoundtrackClips, AnyChangeToTheMixReadsTheWholeTimelineAsOneSlice) {
    clip("sound.mov", {{440, 0.5}});
    std::vector<TimelineShot> shots;
    shots.push_back(shot("sound.mov", 0, 0.5, MediaTime::zero()));
    shots.push_back(shot("sound.mov", 0.5, 1, shots.back().end()));
    TimelineMix mix;
    // One level for each cut. Changing only the first is enough to leave the direct path for the
    // whole timeline, the untouched second cut included.
    mix.levels = {TimelineLevel{0.5, 0, 0}, TimelineLevel{}};
    const MediaTime total = shots.back().end();
    const std::vector<AudioSlice> slices = buildSoundtrack(shots, total, mix, CancellationToken());
    ASSERT_EQ(slices.size(), 1u);
    EXPECT_EQ(slices[0].name, "the timeline");
    EXPECT_EQ(slices[0].start, 0);
    // Slice times count 600,000 units to the second, so this is one second.
    EXPECT_EQ(slices[0].end, 600000);
    // The mixdown reads the files the build opened: with the clip moved away, a
    // second open by name would fail.
    std::filesystem::rename(folder.pathOf("sound.mov"), folder.pathOf("sound.moved"));
    RecordingSink sink;
    mixdownSoundtrack(slices, total, sink, CancellationToken());
    ASSERT_EQ(sink.samples.size(), 2u * 48000);
    const auto peakOf = [&](std::size_t from, std::size_t to) {
        float p = 0;
        for (std::size_t i = 2 * from; i < 2 * to; ++i) p = std::max(p, std::abs(sink.samples[i]));
        return p;
    };
    // The first cut at half its level, the second as it is.
    EXPECT_NEAR(peakOf(2400, 21600) / peakOf(26400, 45600), 0.5, 0.02);
}

TEST_F(SoundtrackClips, ACancelledMixdownStops) {
    clip("sound.mov", {{440, 0.5}});
    std::vector<TimelineShot> shots{shot("sound.mov", 0, 1, MediaTime::zero())};
    // The build gets a token of its own, so the cancellation can only be noticed by the mixdown.
    const auto slices = buildSoundtrack(shots, shots.back().end(), TimelineMix{}, CancellationToken());
    CancellationToken cancel;
    cancel.cancel();
    RecordingSink sink;
    EXPECT_THROW(mixdownSoundtrack(slices, shots.back().end(), sink, cancel), Cancelled);
    // The cancellation is seen before the first buffer is handed over, not merely between buffers.
    EXPECT_TRUE(sink.buffers.empty());
}

}  // namespace
}  // namespace kelmo
