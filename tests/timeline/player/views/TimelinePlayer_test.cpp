/*
 * Plays a real numbered clip against the system clock and watches the player through signal spies.
 * The test loads at a position, plays, pauses and then loads a missing file, all on one player, so
 * each stage starts from the state the last one left. Work for the main thread runs only when the
 * test pumps the executor.
 */
#include "timeline/player/views/TimelinePlayer.h"

#include "ui/TestApplication.h"
#include "platform/dispatch/ManualMainExecutor.h"
#include "timeline/player/PlayerFixtures.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace kelmo {
namespace {

// The player's published values arrive as signals, and its timer ticks only while it
// plays: a played frame comes without anyone calling tick.
TEST(TimelinePlayer, PublishesItsValuesAsSignalsAndTicksWhilePlaying) {
    test::application();
    test::ScratchFolder folder;
    const Url clip = test::writeClip(folder, "Clip.mov", test::numberedClip(50, 25));
    ManualMainExecutor main;
    TimelinePlayer::Options options;
    options.clock = &Clock::system();
    TimelinePlayer player(main, options);
    QSignalSpy images(&player, &TimelinePlayer::imageChanged);
    QSignalSpy times(&player, &TimelinePlayer::timeChanged);
    QSignalSpy playing(&player, &TimelinePlayer::playingChanged);
    QSignalSpy issues(&player, &TimelinePlayer::issueChanged);

    player.load({test::cutFrame(clip, 0, 2)}, {}, {}, std::nullopt, nullptr, 0.5);
    ASSERT_TRUE(main.runUntil([&] { return player.image().has_value(); }));
    // One load that shows one frame sends each of these signals once.
    EXPECT_EQ(images.count(), 1);
    EXPECT_EQ(times.count(), 1);
    // 0.5 s at 25 frames a second is 12.5, which falls within frame 12.
    EXPECT_EQ(test::readFrameNumber(*player.image()), 12);
    EXPECT_EQ(player.picture().size(), QSize(player.image()->width(), player.image()->height()));

    player.togglePlayback();
    ASSERT_EQ(playing.count(), 1);
    // takeFirst removes the signal, so the count is 1 again after the pause below.
    EXPECT_TRUE(playing.takeFirst().at(0).toBool());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (player.playback().publishedFrames() < 3 && std::chrono::steady_clock::now() < deadline) {
        QTest::qWait(5);
        main.runPending();
    }
    EXPECT_GE(player.playback().publishedFrames(), 3);
    EXPECT_GT(player.time(), 0.5);

    player.togglePlayback();
    ASSERT_EQ(playing.count(), 1);
    EXPECT_FALSE(playing.takeFirst().at(0).toBool());
    const int published = player.playback().publishedFrames();
    // Longer than one 40 ms frame, so a timer still running would have published another.
    QTest::qWait(50);
    main.runPending();
    EXPECT_EQ(player.playback().publishedFrames(), published) << "no ticks while paused";

    player.load({test::cutFrame(folder.urlOf("Missing.mov"), 0, 1)}, {}, {}, std::nullopt, nullptr, 0);
    ASSERT_TRUE(main.runUntil([&] { return player.issue().has_value(); }));
    EXPECT_GE(issues.count(), 1);
    EXPECT_NE(player.issue()->find("Missing.mov"), std::string::npos);
}

}  // namespace
}  // namespace kelmo
