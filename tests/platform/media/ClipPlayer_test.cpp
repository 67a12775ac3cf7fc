#include "platform/media/ClipPlayer.h"

#include "platform/media/ClipPictures.h"
#include "platform/media/FrameConversion.h"
#include "platform/media/FrameReader.h"
#include "platform/media/MediaAsset.h"
#include "platform/media/MediaErrors.h"
#include "support/BoxWriter.h"
#include "support/SyntheticClip.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace kelmo {
namespace {

using test::ClipCodec;
using test::ClipOptions;
using Status = ClipPlayer::Status;
using Event = ClipPlayer::Event;

void pause(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

struct Shown {
    int number;
    double seconds;
};

// Plays from `from` and takes a new frame for the current time every 2 ms, as a
// caller that renders instantly would, until an event comes or `limit` seconds pass.
// The first is asked for the start time itself (a loaded machine may poll late, when
// the next frame is already due).
struct Playthrough {
    std::vector<Shown> shown;
    std::vector<ClipFrame> frames;
    std::optional<Event> event;
    double endedAt = 0;
};
Playthrough play(ClipPlayer& player, double from, double limit = 5) {
    Playthrough run;
    player.seek(from);
    player.play();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
    while (std::chrono::steady_clock::now() < deadline) {
        if ((run.event = player.takeEvent())) break;
        if (auto frame = player.newFrame(run.frames.empty() ? from : player.currentTime())) {
            run.shown.push_back({test::readFrameNumber(*frame->picture), frame->seconds});
            run.frames.push_back(std::move(*frame));
        }
        pause(0.002);
    }
    run.endedAt = player.currentTime();
    return run;
}

class ClipPlayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { folder = new test::ScratchFolder; }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }
    static Url clip(const std::string& name, const ClipOptions& options) {
        if (!std::filesystem::exists(folder->pathOf(name))) test::writeSyntheticClip(folder->pathOf(name), options);
        return folder->urlOf(name);
    }
    static ClipOptions numbered(int frames, int rateNum = 25, int rateDen = 1) {
        ClipOptions o;
        o.frames = frames;
        o.rateNum = rateNum;
        o.rateDen = rateDen;
        o.timescale = rateDen == 1 ? 600 : rateNum;
        return o;
    }
    static inline test::ScratchFolder* folder = nullptr;
};

TEST_F(ClipPlayerTest, TheFirstFrameIsTheOneShownAtTheStartAndTheEndTimePausesThere) {
    struct Case {
        const char* name;
        int rateNum, rateDen;
        double from, end;
        int first, last;
    } cases[] = {
        {"25.mov", 25, 1, 0.5, 1.2, 12, 29},           // 0.48 is frame 12; 1.2 starts frame 30
        {"2997.mov", 30000, 1001, 1.0, 1.5, 29, 44},   // 29 at 0.9676 s, 30 at 1.001 s; 45 at 1.5015 s
    };
    for (const Case& c : cases) {
        auto player = ClipPlayer::open(clip(c.name, numbered(60, c.rateNum, c.rateDen)));
        player->setEndTime(c.end);
        const Playthrough run = play(*player, c.from);
        ASSERT_EQ(run.event, Event::ended) << c.name;
        ASSERT_FALSE(run.shown.empty()) << c.name;
        EXPECT_EQ(run.shown.front().number, c.first) << c.name;
        EXPECT_NEAR(run.shown.front().seconds, c.first * double(c.rateDen) / c.rateNum, 1e-6) << c.name;
        EXPECT_LE(run.shown.back().number, c.last) << c.name;
        EXPECT_GE(run.shown.back().number, c.last - 2) << c.name;  // a frame or two may be skipped
        for (std::size_t i = 1; i < run.shown.size(); ++i) {
            EXPECT_GT(run.shown[i].number, run.shown[i - 1].number) << c.name;
            EXPECT_LT(run.shown[i].seconds, c.end) << c.name;
        }
        EXPECT_EQ(player->status(), Status::paused);
        EXPECT_DOUBLE_EQ(run.endedAt, c.end);
        EXPECT_FALSE(player->takeEvent());  // the end is told once
    }
}

TEST_F(ClipPlayerTest, PicturesAreConvertedUprightAtTheLongEdgeAsPostersAre) {
    struct Case {
        const char* name;
        ClipCodec codec;
        std::optional<TrackTransform> matrix;
        double longEdge;
    } cases[] = {
        {"hevc10.mov", ClipCodec::hevc10, std::nullopt, 1600},
        {"turn90.mov", ClipCodec::mpeg4, TrackTransform{0, 1, -1, 0, 240, 0}, 1600},
        {"turn180.mov", ClipCodec::mpeg4, TrackTransform{-1, 0, 0, -1, 320, 240}, 1600},
        {"turn270.mov", ClipCodec::mpeg4, TrackTransform{0, -1, 1, 0, 0, 320}, 200},
        {"mirrored.mov", ClipCodec::mpeg4, TrackTransform{-1, 0, 0, 1, 320, 0}, 1600},
    };
    for (const Case& c : cases) {
        ClipOptions o = numbered(15);
        o.codec = c.codec;
        o.displayMatrix = c.matrix;
        const Url url = clip(c.name, o);
        ClipPlayer::Options options;
        options.longEdge = c.longEdge;
        auto player = ClipPlayer::open(url, options);
        player->setEndTime(0.2);
        const Playthrough run = play(*player, 0.1);
        ASSERT_FALSE(run.frames.empty()) << c.name;

        const MediaAsset asset = MediaAsset::open(url);
        const MediaTrack& track = *asset.firstVideoTrack();
        FrameReader reader(asset, track);
        const FloatRGBABuffer poster = convertFrame(reader.frameAt(MediaTime::fromSeconds(run.frames[0].seconds)),
                                                    pictureConversion(track, c.longEdge));
        const FloatRGBABuffer& got = *run.frames[0].picture;
        ASSERT_EQ(got.width(), poster.width()) << c.name;
        ASSERT_EQ(got.height(), poster.height()) << c.name;
        const MediaSize shown = track.displaySize();
        EXPECT_EQ(got.width() > got.height(), shown.width > shown.height) << c.name;
        int differing = 0;
        for (int y = 0; y < got.height(); ++y)
            for (int x = 0; x < got.width() * 4; ++x) differing += got.row(y)[x] != poster.row(y)[x];
        EXPECT_EQ(differing, 0) << c.name;
    }
}

TEST_F(ClipPlayerTest, AtMostThreeFramesWaitAndLateOnesAreDropped) {
    ManualClock clock;
    ClipPlayer::Options options;
    options.clock = &clock;
    auto player = ClipPlayer::open(clip("25.mov", numbered(60)), options);
    player->seek(0);
    player->play();
    for (int i = 0; i < 2000 && player->status() == Status::waiting; ++i) pause(0.001);
    ASSERT_EQ(player->status(), Status::playing);
    pause(0.3);  // the decoder fills what may wait, then waits itself
    auto frame = player->newFrame(10);
    ASSERT_TRUE(frame);
    EXPECT_EQ(test::readFrameNumber(*frame->picture), 2);  // 0, 1 and 2 waited; 0 and 1 are dropped
    EXPECT_FALSE(player->newFrame(0.05));                    // nothing older is left

    // The clock jumps a second ahead: what waits is stale and frames behind the clock
    // are skipped, so the frame shown at 1.0 s soon comes.
    clock.advance(seconds(1));
    int last = -1;
    for (int i = 0; i < 2000 && last != 25; ++i) {
        if (auto next = player->newFrame(player->currentTime())) last = test::readFrameNumber(*next->picture);
        pause(0.001);
    }
    EXPECT_EQ(last, 25);
    EXPECT_DOUBLE_EQ(player->currentTime(), 1.0);
}

// Seeks that replace a decode while it opens, decodes, converts or waits for room
// leave nothing of it behind: no converter waits for the replaced decode's end and
// no error or event of it reaches the last seek, which plays as if it came alone.
TEST_F(ClipPlayerTest, SeeksReplacingADecodeAtAnyStageLeaveTheLastSeekPlayingAlone) {
    auto player = ClipPlayer::open(clip("25.mov", numbered(60)));
    player->play();
    const double places[] = {0.0, 1.5, 2.39, 0.8, 3.0, 0.2};
    for (int i = 0; i < 36; ++i) {
        player->seek(places[i % 6]);
        if (i % 5 == 0) player->play();
        pause(0.001 * (i % 4));
    }
    player->setEndTime(1.0);
    player->seek(0.4);
    while (player->takeEvent()) {
    }
    const Playthrough run = play(*player, 0.4);
    ASSERT_EQ(run.event, Event::ended);
    ASSERT_FALSE(run.shown.empty());
    EXPECT_EQ(run.shown.front().number, 10);
    for (std::size_t i = 1; i < run.shown.size(); ++i) EXPECT_GT(run.shown[i].number, run.shown[i - 1].number);
    EXPECT_LT(run.shown.back().number, 25);
    EXPECT_EQ(player->status(), Status::paused);
    EXPECT_FALSE(player->failure());
    EXPECT_FALSE(player->takeEvent());

    // Gone in the middle of a seek's decode, the player returns.
    player->seek(1.2);
    player->play();
    pause(0.002);
    player.reset();
}

// An output that plays 5 % faster than real time and keeps what it pulled. Like a
// sound device it pulls on a thread of its own 0.1 s ahead of what it has played, so
// a late wake-up of that thread does not stall the position it reports.
class RecordingOutput final : public AudioOutput {
public:
    ~RecordingOutput() override { stop(); }
    bool available() const override { return true; }
    bool start(std::shared_ptr<AudioFeed> feed) override {
        stop();
        running_ = true;
        pulled_ = 0;
        begin_ = std::chrono::steady_clock::now().time_since_epoch().count();
        thread_ = std::thread([this, feed] {
            std::vector<float> block;
            while (running_) {
                const std::uint64_t due = playing() + kAhead;
                if (due > pulled_) {
                    block.resize((due - pulled_) * 2);
                    feed->read(block.data(), due - pulled_);
                    std::lock_guard lock(mutex_);
                    heard_.insert(heard_.end(), block.begin(), block.end());
                    pulled_ = due;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        return true;
    }
    void stop() override {
        running_ = false;
        if (thread_.joinable()) thread_.join();
    }
    void setVolume(double volume) override {
        std::lock_guard lock(mutex_);
        volumes_.push_back(volume);
    }
    std::optional<double> playedSeconds() const override {
        if (!running_) return std::nullopt;
        return double(std::min(playing(), pulled_.load())) / 48000;
    }
    std::vector<float> heard() const {
        std::lock_guard lock(mutex_);
        return heard_;
    }
    std::vector<double> volumes() const {
        std::lock_guard lock(mutex_);
        return volumes_;
    }

private:
    static constexpr std::uint64_t kAhead = 4800;
    // The sample being played now, by the clock.
    std::uint64_t playing() const {
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        const double elapsed = double(now - begin_.load()) * std::chrono::steady_clock::period::num /
                               std::chrono::steady_clock::period::den;
        return static_cast<std::uint64_t>(1.05 * elapsed * 48000);
    }
    std::atomic<bool> running_{false};
    std::atomic<std::chrono::steady_clock::rep> begin_{0};
    std::atomic<std::uint64_t> pulled_{0};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<float> heard_;
    std::vector<double> volumes_;
};

TEST_F(ClipPlayerTest, TheClockFollowsThePlayingSoundAndMutingKeepsItRunning) {
    ClipOptions o = numbered(100);
    o.audioTracks = 1;
    const Url url = clip("sound.mov", o);
    auto output = std::make_shared<RecordingOutput>();
    ClipPlayer::Options options;
    options.audio = output;
    auto player = ClipPlayer::open(url, options);
    player->setMuted(true);
    player->seek(1.0);
    player->play();
    for (int i = 0; i < 3000 && player->status() != Status::playing; ++i) pause(0.001);
    ASSERT_EQ(player->status(), Status::playing);

    double worst = 0;
    const auto begin = std::chrono::steady_clock::now();
    bool unmuted = false;
    while (std::chrono::steady_clock::now() - begin < std::chrono::milliseconds(2500)) {
        // The sound is read on both sides of the video clock, so a pause of this thread
        // between the reads widens the span compared with instead of counting as drift.
        const auto before = output->playedSeconds();
        const double video = player->currentTime();
        const auto after = output->playedSeconds();
        if (before && after) {
            const double low = 1.0 + *before, high = 1.0 + *after;
            worst = std::max(worst, video < low ? low - video : video > high ? video - high : 0.0);
        }
        if (!unmuted && std::chrono::steady_clock::now() - begin > std::chrono::milliseconds(1000)) {
            player->setMuted(false);
            unmuted = true;
        }
        while (player->newFrame(video)) {
        }
        pause(0.01);
    }
    // Real time alone would be 0.12 s behind the sound by now.
    EXPECT_LT(worst, 0.040);
    EXPECT_GT(player->currentTime(), 1.0 + 1.05 * 2.4);
    EXPECT_EQ(output->volumes(), (std::vector<double>{0, 1}));

    // The sound heard starts at the seek time: the tone's samples from 1.0 s on.
    player.reset();
    const std::vector<float> heard = output->heard();
    ASSERT_GT(heard.size(), 2u * 48000);
    double error = 0;
    for (std::size_t k = 4800; k < 48000; ++k)
        error = std::max(error, std::abs(heard[2 * k] - 0.25 * std::sin(2.0 * M_PI * 440.0 * (1.0 + k / 48000.0))));
    EXPECT_LT(error, 0.01);
}

TEST_F(ClipPlayerTest, AFileCutShortBreaksOffAndOneThatIsNoMovieFails) {
    ClipOptions o = numbered(100);
    o.faststart = true;
    const Url whole = clip("whole.mov", o);
    std::vector<std::uint8_t> bytes = test::detail::readAll(whole.path());
    bytes.resize(bytes.size() / 2);
    test::detail::writeAll(folder->pathOf("half.mov"), bytes);

    auto player = ClipPlayer::open(folder->urlOf("half.mov"));
    const Playthrough run = play(*player, 0, 6);
    EXPECT_EQ(run.event, Event::interrupted);
    EXPECT_FALSE(run.shown.empty());
    EXPECT_LT(run.shown.back().number, 99);
    EXPECT_LT(run.endedAt, 4.0);

    const Url text = folder->write("notes.mov", "These are my notes, not a movie.\n");
    auto refused = ClipPlayer::open(text);
    refused->seek(0);
    refused->play();
    for (int i = 0; i < 3000 && refused->status() != Status::failed; ++i) pause(0.001);
    EXPECT_EQ(refused->status(), Status::failed);
    EXPECT_EQ(refused->failure(), MediaErrors::unreadable("notes.mov"));
    EXPECT_FALSE(refused->newFrame(1));
}


// Pictures that fail to decode before the first one of a seek fail the player, but only
// for that seek: a seek elsewhere, or play trying the seek again once the data reads,
// plays and clears the failure. A clip that never opened stays failed.
TEST_F(ClipPlayerTest, AFailedSeekIsLeftByTheNextSeekOrPlayThatReads) {
    ClipOptions o = numbered(100);
    o.faststart = true;
    const Url whole = clip("whole.mov", o);
    const std::vector<std::uint8_t> good = test::detail::readAll(whole.path());
    std::vector<std::uint8_t> damaged = good;
    // The samples from about the middle on become noise; the movie box stays whole.
    std::uint32_t noise = 12345;
    for (std::size_t i = damaged.size() / 2; i < damaged.size(); ++i) {
        noise = noise * 1103515245u + 12345u;
        damaged[i] = static_cast<std::uint8_t>(noise >> 16);
    }
    test::detail::writeAll(folder->pathOf("damaged.mov"), damaged);

    auto failAt = [&](ClipPlayer& player, double seconds) {
        player.seek(seconds);
        player.play();
        for (int i = 0; i < 5000 && player.status() != Status::failed; ++i) pause(0.001);
        return player.status() == Status::failed;
    };
    auto player = ClipPlayer::open(folder->urlOf("damaged.mov"));
    ASSERT_TRUE(failAt(*player, 3.2));
    EXPECT_EQ(player->failure(), MediaErrors::undecodable("damaged.mov"));
    EXPECT_FALSE(player->newFrame(10));

    // A seek into the good half plays from there.
    player->seek(0.4);
    EXPECT_NE(player->status(), Status::failed);
    EXPECT_FALSE(player->failure());
    player->setEndTime(0.8);
    const Playthrough run = play(*player, 0.4);
    EXPECT_EQ(run.event, Event::ended);
    ASSERT_FALSE(run.shown.empty());
    EXPECT_EQ(run.shown.front().number, 10);
    EXPECT_EQ(player->status(), Status::paused);

    // Play after a failure tries the same seek again: once the file reads, it plays.
    player->setEndTime(3.6);
    ASSERT_TRUE(failAt(*player, 3.2));
    test::detail::writeAll(folder->pathOf("damaged.mov"), good);
    player->play();
    std::optional<ClipFrame> frame;
    for (int i = 0; i < 5000 && !frame && player->status() != Status::failed; ++i) {
        frame = player->newFrame(player->currentTime());
        pause(0.001);
    }
    ASSERT_TRUE(frame);
    EXPECT_EQ(test::readFrameNumber(*frame->picture), 80);
    EXPECT_FALSE(player->failure());

    // A file that never opened stays failed whatever is asked of it.
    auto refused = ClipPlayer::open(folder->write("list.mov", "Shot list, not a movie.\n"));
    ASSERT_TRUE(failAt(*refused, 0));
    refused->seek(1);
    refused->play();
    pause(0.05);
    EXPECT_EQ(refused->status(), Status::failed);
    EXPECT_EQ(refused->failure(), MediaErrors::unreadable("list.mov"));
}

}  // namespace
}  // namespace kelmo
