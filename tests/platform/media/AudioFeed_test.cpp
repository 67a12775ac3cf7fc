#include "platform/media/AudioFeed.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace kelmo {
namespace {

// Frames whose left and right samples both carry the frame's number.
std::vector<float> numbered(int from, int count) {
    std::vector<float> samples;
    for (int i = 0; i < count; ++i) samples.insert(samples.end(), {float(from + i), float(from + i)});
    return samples;
}

TEST(AudioFeed, PullsGiveQueuedSoundThenSilence) {
    AudioFeed feed(16);
    const auto sound = numbered(1, 3);
    ASSERT_TRUE(feed.write(sound.data(), 3));
    std::vector<float> out(10, -1.0f);
    EXPECT_EQ(feed.read(out.data(), 5), 3u);
    EXPECT_EQ(out, (std::vector<float>{1, 1, 2, 2, 3, 3, 0, 0, 0, 0}));
    EXPECT_EQ(feed.framesRead(), 5u);
}

TEST(AudioFeed, SoundThatComesAfterItsSilencePlayedIsDropped) {
    // The output played 4 frames of silence before the sound for them came, so the
    // sound goes on at frame 5: what is heard stays at its place in time.
    AudioFeed feed(16);
    std::vector<float> out(8);
    EXPECT_EQ(feed.read(out.data(), 4), 0u);
    const auto sound = numbered(1, 6);
    ASSERT_TRUE(feed.write(sound.data(), 6));
    EXPECT_EQ(feed.framesQueued(), 2u);
    EXPECT_EQ(feed.read(out.data(), 2), 2u);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[2], 6);

    // After the end of the sound, silence owes nothing.
    AudioFeed ended(16);
    ended.finish();
    ended.read(out.data(), 4);
    ended.write(sound.data(), 2);
    EXPECT_EQ(ended.framesQueued(), 2u);
}

TEST(AudioFeed, AWriterWaitsForRoomAndCloseReleasesIt) {
    AudioFeed feed(4);
    const auto sound = numbered(1, 6);
    bool wrote = true;
    std::thread writer([&] { wrote = feed.write(sound.data(), 6); });
    // The writer fills the feed and waits for room; a pull makes some.
    while (feed.framesQueued() < 4) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::vector<float> out(8);
    EXPECT_EQ(feed.read(out.data(), 3), 3u);
    while (feed.framesQueued() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    feed.close();
    writer.join();
    EXPECT_TRUE(wrote);  // everything fitted before the close

    std::thread late([&] { wrote = feed.write(sound.data(), 6); });
    late.join();
    EXPECT_FALSE(wrote);
}

}  // namespace
}  // namespace kelmo
