/*
 * Checks how a sound mix is played: samples are brought into the device's range, and a gain
 * changed during playback glides instead of jumping. The fixture writes one file of constant 0.5
 * for the suite, so a sample divided by 0.5 gives the gain at that frame. One test drives
 * AudioMixRenderer block by block; the other runs playMix on a second thread, with MixSwitch
 * carrying the new gain in and AudioFeed carrying the frames out.
 */
#include "timeline/player/PlayerSound.h"

#include "platform/media/AudioMixRenderer.h"
#include "support/BoxWriter.h"
#include "support/SyntheticSound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <algorithm>
#include <thread>

namespace kelmo {
namespace {

class PlayerSoundTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new test::ScratchFolder();
        // Two seconds of a steady 0.5 on both channels.
        test::writeSound(folder->pathOf("Steady.wav"), test::SoundFormat::wavFloat,
                         {{std::vector<float>(2 * 96000, 0.5f), 2}});
        steady = Url::fromFilePath(folder->pathOf("Steady.wav"));
    }
    static void TearDownTestSuite() { delete folder; }
    static inline test::ScratchFolder* folder = nullptr;
    static inline Url steady;

    static AudioComposition composition() {
        AudioComposition c;
        c.tracks.push_back({{AudioPiece{steady, 0, MediaTimeRange::fromSeconds(0, 2), 0}}});
        return c;
    }
    static AudioMixRamps gain(float g) { return AudioMixRamps{{{GainRamp{0, 1, g, g}}}}; }
};

TEST(PlayerSoundDevice, SamplesAreMadeSafeForTheDevice) {
    struct Case {
        float in, out;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Infinities become 0 like NaN instead of being clipped to 1 or -1, while finite values such
    // as 1e30 are clipped.
    for (const Case& c : std::vector<Case>{{nan, 0}, {inf, 0}, {-inf, 0}, {1.5f, 1}, {-2.5f, -1}, {0.25f, 0.25f},
                                           {-1, -1}, {1e30f, 1}}) {
        float sample = c.in;
        prepareForDevice(&sample, 1);
        EXPECT_EQ(sample, c.out) << c.in;
    }
}

TEST_F(PlayerSoundTest, ANewMixMovesTheGainOverAFewMillisecondsFromTheNextBlock) {
    AudioMixRenderer renderer(composition(), gain(1), 0, 600000);
    std::vector<float> block;
    ASSERT_TRUE(renderer.nextBlock(block));
    EXPECT_FLOAT_EQ(block.back(), 0.5f);
    renderer.setRamps(gain(0), MixSwitch::kTransitionFrames);
    ASSERT_TRUE(renderer.nextBlock(block));
    // Linear from the old gain to the new over the transition, then the new gain.
    const std::size_t n = MixSwitch::kTransitionFrames;
    // Frame i of the ramp has gain 1 - (i + 1) / n, so the first frame has already moved one step
    // and frame n - 1 is at the new gain. Samples are interleaved, hence 2 * i for the left
    // channel.
    EXPECT_NEAR(block[0], 0.5f * (1 - 1.0f / n), 1e-6);
    EXPECT_NEAR(block[2 * (n / 2 - 1)], 0.25f, 1e-6);
    EXPECT_NEAR(block[2 * (n - 1)], 0, 1e-6);
    for (std::size_t i = n; i < block.size() / 2; ++i) ASSERT_EQ(block[2 * i], 0.0f) << i;
    for (std::size_t i = 1; i < n; ++i) ASSERT_LE(block[2 * i], block[2 * (i - 1)]) << "no step: " << i;
}

TEST_F(PlayerSoundTest, PlayingTakesANewMixAtTheNextBlock) {
    MixSwitch mix(gain(1));
    AudioFeed feed(AudioMixRenderer::kBlockFrames);
    std::thread sound([&] { playMix(composition(), mix, 0, 1, feed, CancellationToken::none()); feed.finish(); });
    std::vector<float> heard(2 * 48000);
    std::size_t read = 0;
    // Takes only what is queued, so nothing is heard as silence.
    auto take = [&](std::size_t upTo) {
        // Waits until upTo frames have arrived, so upTo must not exceed what the thread produces.
        while (read < upTo) {
            const std::size_t queued = std::min(feed.framesQueued(), upTo - read);
            if (queued == 0) {
                std::this_thread::yield();
                continue;
            }
            read += feed.read(heard.data() + 2 * read, queued);
        }
    };
    take(AudioMixRenderer::kBlockFrames);
    mix.set(gain(0.5f));
    take(48000);
    sound.join();
    // The first frame past the old gain lies on a block boundary after what was heard.
    std::size_t changed = 0;
    while (changed < 48000 && heard[2 * changed] == 0.5f) ++changed;
    // The ramp's first frame already differs from 0.5, so counting unchanged frames ends exactly
    // at the start of the block that took the new mix.
    EXPECT_EQ(changed % AudioMixRenderer::kBlockFrames, 0u) << changed;
    EXPECT_GE(changed, std::size_t(AudioMixRenderer::kBlockFrames));
    // Blocks rendered before mix.set keep the old gain, which is why the change may come later
    // than the second block.
    EXPECT_LE(changed, 3u * AudioMixRenderer::kBlockFrames);
    EXPECT_FLOAT_EQ(heard[2 * (changed + MixSwitch::kTransitionFrames)], 0.25f);
    EXPECT_FLOAT_EQ(heard[2 * 47999], 0.25f);
}

}  // namespace
}  // namespace kelmo
