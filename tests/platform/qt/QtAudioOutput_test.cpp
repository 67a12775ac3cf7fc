#include "platform/qt/audio/QtAudioOutput.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QAudioDevice>
#include <QMediaDevices>

#include <chrono>
#include <thread>

namespace kelmo {
namespace {

TEST(QtAudioOutput, PlaysTheFeedOnTheDeviceOrStartsNothingWithoutOne) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    QtAudioOutput output;
    EXPECT_FALSE(output.playedSeconds());  // not started

    const bool device = !QMediaDevices::defaultAudioOutput().isNull();
    EXPECT_EQ(output.available(), device);
    auto feed = std::make_shared<AudioFeed>();
    const std::vector<float> tone(2 * 4800, 0.1f);
    feed->write(tone.data(), 4800);
    output.setVolume(0);  // muted: the stream runs all the same
    const bool started = output.start(feed);
    EXPECT_EQ(started, device);
    if (!started) {
        // No device (as on a build machine): the player's clock runs alone.
        EXPECT_FALSE(output.playedSeconds());
        EXPECT_EQ(feed->framesRead(), 0u);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto played = output.playedSeconds();
    ASSERT_TRUE(played);
    EXPECT_GT(*played, 0.1);
    EXPECT_LT(*played, 0.5);
    EXPECT_GT(feed->framesRead(), 4800u);  // pulled on, silence after the tone
    output.stop();
    EXPECT_FALSE(output.playedSeconds());
}

}  // namespace
}  // namespace kelmo
