// The studio's clip player on real clips: the media layer's player decoding, the
// develop chain and the studio around it, on a hand-driven clock.
#include "studio/LivePlayback.h"

#include "engine/develop/Develop.h"
#include "engine/sources/SourceLoading.h"
#include "platform/dispatch/ManualMainExecutor.h"
#include "platform/dispatch/QueueExecutor.h"
#include "platform/pixel/RenderContext.h"
#include "studio/Studio.h"
#include "support/BoxWriter.h"
#include "support/SyntheticClip.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <cmath>
#include <thread>

namespace kelmo {
namespace {

using test::ClipCodec;
using test::ClipOptions;

int largestDifference(const pixel::Bitmap& a, const pixel::Bitmap& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width() * 4; ++x)
            worst = std::max(worst, std::abs(int(a.row<std::uint8_t>(y)[x]) - int(b.row<std::uint8_t>(y)[x])));
    return worst;
}

// The clip player on the hand-driven clock, made patient: asked for a new frame when
// one of the clip's frames has fallen due, it waits (in real time) for the decoder to
// have it, so a slow machine (or a sanitizer build) skips no frame the clock did not
// skip.
class PatientPlayer final : public ClipPlayer {
public:
    PatientPlayer(std::unique_ptr<ClipPlayer> inner, double rate) : inner_(std::move(inner)), rate_(rate) {}
    void setEndTime(double seconds) override {
        end_ = seconds;
        inner_->setEndTime(seconds);
    }
    void seek(double seconds) override { inner_->seek(seconds); }
    void play() override { inner_->play(); }
    void pause() override { inner_->pause(); }
    void setMuted(bool muted) override { inner_->setMuted(muted); }
    Status status() const override { return inner_->status(); }
    std::optional<std::string> failure() const override { return inner_->failure(); }
    double currentTime() const override { return inner_->currentTime(); }
    std::optional<Event> takeEvent() override { return inner_->takeEvent(); }
    std::optional<ClipFrame> newFrame(double seconds) override {
        const double due = std::floor(seconds * rate_ + 1e-6) / rate_;  // the frame shown now
        if (due <= handed_ + 1e-6 || due >= end_ - 1e-6) return inner_->newFrame(seconds);
        for (int i = 0; i < 5000; ++i) {
            // A tick a hair before a frame's time (ticks are whole nanoseconds) counts as at it.
            if (auto frame = inner_->newFrame(seconds + 1e-6)) {
                handed_ = frame->seconds;
                return frame;
            }
            if (inner_->status() != Status::playing) break;  // ended, broke off or failed
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return std::nullopt;
    }

private:
    std::unique_ptr<ClipPlayer> inner_;
    double rate_;
    double handed_ = -1;
    double end_ = std::numeric_limits<double>::infinity();
};

// A render queue that tells when nothing is in flight.
struct CountingQueue final : Executor {
    std::shared_ptr<QueueExecutor> queue = QueueExecutor::serial("Kelmo.playback.test");
    std::atomic<int> inFlight{0};
    void post(Task task) override {
        ++inFlight;
        queue->post([this, task = std::move(task)] {
            task();
            --inFlight;
        });
    }
};

// Each step moves the hand-driven clock one tick and lets the frame in flight be
// published before the next.
struct HandClock {
    ManualMainExecutor main;
    std::shared_ptr<CountingQueue> render = std::make_shared<CountingQueue>();
    LivePlayback::Opener opener = [this](const Url& url) {
        ClipPlayer::Options options;
        options.clock = &main.manualClock();
        options.catchUp = false;  // the patient player waits for every frame instead
        return ClipPlayer::open(url, options);
    };
    ClipPlayer* opened = nullptr;  // the last patient player made
    LivePlayback::Opener patient = [this](const Url& url) -> std::unique_ptr<ClipPlayer> {
        auto player = std::make_unique<PatientPlayer>(opener(url), 25);
        opened = player.get();
        return player;
    };
    // Real time for the decoder to open the clip and decode the first frame, before
    // the hand-driven clock moves on (the watchdog counts waiting time too).
    bool waitUntilPlaying() {
        for (int wait = 0; wait < 30000; ++wait) {
            if (opened && opened->status() != ClipPlayer::Status::waiting) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    void step(int count) {
        for (int i = 0; i < count; ++i) {
            main.advance(seconds(LivePlayback::kTickSeconds));
            for (int wait = 0; wait < 5000 && render->inFlight > 0; ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            main.runPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

// A studio whose clip player runs on the hand-driven clock, with one clip in its set.
struct ClipStudio {
    HandClock hand;
    std::shared_ptr<LivePlayback> playback =
        std::make_shared<LivePlayback>(hand.main, LivePlayback::Options{hand.patient, nullptr, hand.render});
    StudioEnvironment environment = [this] {
        StudioEnvironment e{&hand.main, false, nullptr, 8'000'000'000ull};
        e.player = playback;
        return e;
    }();
    Studio studio{environment};
    Session session;

    explicit ClipStudio(const Url& clip) {
        session.items.push_back(Frame{clip});
        studio.replaceSession(session);
        studio.reconcilePreviews();
    }
    // Waits until the clip is read.
    bool read() { return hand.main.runUntil([&] { return studio.source() && !studio.loading(); }, seconds(20)); }
};

TEST(LivePlaybackClip, EachPublishedFrameIsThePosterOfItsTimeUnderTheGrade) {
    test::ScratchFolder folder;
    ClipOptions o;
    o.codec = ClipCodec::hevc10;
    o.frames = 40;
    o.audioTracks = 1;
    test::writeSyntheticClip(folder.pathOf("counter.mov"), o);
    const Frame frame{folder.urlOf("counter.mov")};
    const Source source = Engine::loadSource(frame, 1600, 0);

    HandClock hand;
    LivePlayback playback(hand.main, {hand.patient, nullptr, hand.render});
    Grade grade;
    grade.exposure = 0.4;
    grade.warmth = 0.3;
    grade.look = "Honey";
    grade.mix = 0.8;
    std::vector<Playback::Display> shown;
    QObject::connect(&playback, &Playback::changed, [&](Playback::Property p) {
        // Each new frame once (the end moves the position of the last one again).
        if (p == Playback::Property::display && playback.completedFrames() > int(shown.size()))
            shown.push_back(playback.display());
    });
    std::optional<std::string> told;
    bool ended = false;
    Frame trimmed = frame;
    trimmed.trim = ClipRange{0.4, 1.2};
    playback.start(
        trimmed, source, [&] { return Playback::FrameGrade{grade}; },
        [&](std::optional<std::string> message) {
            ended = true;
            told = message;
        },
        0.3 / source.duration);
    ASSERT_TRUE(hand.waitUntilPlaying());
    for (int i = 0; i < 200 && !ended; ++i) hand.step(1);
    ASSERT_TRUE(ended);
    EXPECT_EQ(told, std::nullopt);
    EXPECT_DOUBLE_EQ(playback.display().position, 1.2 / source.duration);  // stopped inside the trim, at its end

    ASSERT_EQ(shown.size(), 20u);  // every frame of the trim, 10 to 29
    int previous = 9;
    for (const Playback::Display& display : shown) {
        const int number = test::readFrameNumber(*display.image);
        ASSERT_GT(number, previous);  // the first is frame 10, the trim start; never backwards
        previous = number;
        ASSERT_LT(number, 30);
        // The frame shows the clip at the position published with it.
        const double at = display.position * source.duration;
        EXPECT_GE(at + 1e-6, number / 25.0);
        EXPECT_LT(at, (number + 3) / 25.0);

        const Source poster = Engine::loadSource(frame, 1600, (number + 0.5) / 25.0 / source.duration);
        const pixel::Image developed = Engine::develop(poster.image, grade, {}, {}, std::nullopt, poster.time);
        const pixel::Bitmap expected = pixel::RenderContext::shared().render(developed, developed.extent(),
                                                                             pixel::PixelFormat::RGBA8,
                                                                             pixel::ColorSpace::sRGB());
        ASSERT_EQ(display.image->width(), expected.width());
        ASSERT_EQ(display.image->height(), expected.height());
        EXPECT_LE(largestDifference(*display.image, expected), 1) << "frame " << number;
    }
    EXPECT_EQ(test::readFrameNumber(*shown.front().image), 10);
}

TEST(LivePlaybackClip, APauseShowsTheFrameAtThePausedTimeAtOnceAndAfterItIsDevelopedAnew) {
    test::ScratchFolder folder;
    ClipOptions o;
    o.frames = 50;
    test::writeSyntheticClip(folder.pathOf("counter.mov"), o);
    ClipStudio clip(folder.urlOf("counter.mov"));
    auto& [hand, playback, environment, studio, session] = clip;
    ASSERT_TRUE(clip.read());
    ASSERT_TRUE(hand.main.runUntil([&] { return studio.preview().has_value(); }, seconds(20)));
    ASSERT_EQ(test::readFrameNumber(*studio.preview()), 0);

    for (int pause : {0, 1}) {  // a second playback must not show the first one's last frame either
        studio.togglePlayback();  // Space
        ASSERT_TRUE(hand.waitUntilPlaying());
        hand.step(30 + 20 * pause);
        ASSERT_TRUE(playback->display().image);
        const int played = test::readFrameNumber(*playback->display().image);
        ASSERT_GT(played, 5);
        studio.togglePlayback();  // Space again: pause
        ASSERT_FALSE(studio.view().playing());
        ASSERT_TRUE(studio.preview());
        EXPECT_EQ(test::readFrameNumber(*studio.preview()), played) << "at once, playback " << pause;
        int developed = 0;
        QMetaObject::Connection counting = QObject::connect(&studio, &Studio::changed, [&](Studio::Property p) {
            developed += p == Studio::Property::preview;
        });
        for (int wait = 0; wait < 20000 && !(developed > 0 && !studio.loading()); ++wait) {
            hand.main.advance(std::chrono::milliseconds(1));  // the studio's own timers run on
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_GT(developed, 0);
        QObject::disconnect(counting);
        EXPECT_EQ(test::readFrameNumber(*studio.preview()), played) << "developed anew, playback " << pause;
    }
}

TEST(LivePlaybackClip, ACutShortClipStopsWithItsSentenceAndTheShotKeepsItsPosition) {
    test::ScratchFolder folder;
    ClipOptions o;
    o.frames = 50;
    o.faststart = true;
    test::writeSyntheticClip(folder.pathOf("whole.mov"), o);
    std::vector<std::uint8_t> bytes = test::detail::readAll(folder.pathOf("whole.mov"));
    bytes.resize(bytes.size() / 2);
    test::detail::writeAll(folder.pathOf("half.mov"), bytes);

    ClipStudio clip(folder.urlOf("half.mov"));
    auto& [hand, playback, environment, studio, session] = clip;
    ASSERT_TRUE(clip.read());
    EXPECT_EQ(studio.feed(), playback.get());

    studio.togglePlayback();  // Space
    ASSERT_TRUE(studio.view().playing());
    ASSERT_TRUE(hand.waitUntilPlaying());
    for (int i = 0; i < 400 && studio.view().playing(); ++i) hand.step(1);
    EXPECT_FALSE(studio.view().playing());
    EXPECT_EQ(studio.issue(), LivePlayback::kStopped);
    EXPECT_FALSE(playback->isPlaying());
    // The shot stays where playback stopped, inside the part of the file that is there.
    const double position = studio.view().cursor();
    EXPECT_GT(position, 0.2);
    EXPECT_LT(position, 0.8);
    EXPECT_DOUBLE_EQ(studio.album().items[0].position.value_or(-1), position);

    // A text file renamed .mov never gets a picture, so Space has nothing to play.
    session.items.push_back(Frame{folder.write("notes.mov", "not a movie\n")});
    session.selected = session.items.back().url;
    studio.replaceSession(session);
    studio.reconcilePreviews();
    ASSERT_TRUE(hand.main.runUntil([&] { return !studio.loading(); }, seconds(20)));
    EXPECT_TRUE(studio.failures().contains(session.items.back().url));
    studio.togglePlayback();
    EXPECT_FALSE(studio.view().playing());
}

}  // namespace
}  // namespace kelmo
