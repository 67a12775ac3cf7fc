/*
 * Decodes ranges of a synthetic clip's sound and compares them with the sine it was made from. The
 * fixture writes a two-second clip with one audio track; the tests set a range with
 * startReading(), then pull blocks and check both their positions and their samples. Starting
 * again on the same reader has to forget the earlier range, and a cancelled reader has to throw.
 */
#include "platform/media/AudioReader.h"

#include "platform/core/Problem.h"
#include "support/BoxWriter.h"
#include "support/SyntheticClip.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelmo {
namespace {

using test::ClipOptions;

// The test clips' sound: a 440 Hz sine of amplitude 0.25 from time 0.
double tone(std::int64_t sample) { return 0.25 * std::sin(2.0 * M_PI * 440.0 * double(sample) / 48000.0); }

class SoundClip : public ::testing::Test {
protected:
    void SetUp() override {
        ClipOptions o;
        o.frames = 50;  // 2 s
        o.audioTracks = 1;
        test::writeSyntheticClip(folder.pathOf("sound.mov"), o);
        asset = MediaAsset::open(folder.urlOf("sound.mov"));
        const auto sounds = asset->tracks(MediaKind::audio);
        ASSERT_EQ(sounds.size(), 1u);
        track = sounds.front();
    }
    test::ScratchFolder folder;
    std::optional<MediaAsset> asset;
    const MediaTrack* track = nullptr;
};

TEST_F(SoundClip, ARangeGivesStereoSamplesFromItsStartToItsEndInPlace) {
    AudioReader reader(*asset, *track);
    reader.startReading(MediaTimeRange::fromSeconds(0.5, 1.25));
    // 0.5 s at 48 kHz.
    std::int64_t expected = 24000;
    double worst = 0;
    while (auto block = reader.nextBlock()) {
        ASSERT_EQ(block->start, expected);  // continuous, first sample at the range start
        for (std::size_t i = 0; i < block->frameCount(); ++i) {
            const double want = tone(block->start + std::int64_t(i));
            // Both channels are held against the same tone, and the worst error over the range is
            // kept for one check at the end.
            worst = std::max({worst, std::abs(block->samples[2 * i] - want), std::abs(block->samples[2 * i + 1] - want)});
        }
        expected += std::int64_t(block->frameCount());
    }
    EXPECT_EQ(expected, 60000);  // ends at 1.25 s
    // AAC at 96 kbit/s keeps a plain tone within a few thousandths.
    EXPECT_LT(worst, 0.01);
}

TEST_F(SoundClip, ReadingAgainFromAnEarlierTimeStartsThere) {
    AudioReader reader(*asset, *track);
    reader.startReading(MediaTimeRange::fromSeconds(1.5, 1.6));
    ASSERT_TRUE(reader.nextBlock());
    reader.startReading(MediaTimeRange::fromSeconds(0.1, 0.2));
    const auto block = reader.nextBlock();
    ASSERT_TRUE(block);
    EXPECT_EQ(block->start, 4800);
    // The samples are interleaved, so number 200 is the left one of frame 100, at position 4800 +
    // 100.
    EXPECT_NEAR(block->samples[200], tone(4900), 0.01);

    // Without a range: the whole sound from its first sample.
    reader.startReading();
    const auto first = reader.nextBlock();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->start, 0);
}

TEST_F(SoundClip, OnlyAnAudioTrackCanBeRead) {
    EXPECT_THROW(AudioReader(*asset, *asset->firstVideoTrack()), Problem);
    AudioReader reader(*asset, *track);
    // Cancelling comes before any reading has started, and the next pull still throws instead of
    // reporting an end.
    reader.cancel();
    EXPECT_THROW(reader.nextBlock(), Cancelled);
}

}  // namespace
}  // namespace kelmo
