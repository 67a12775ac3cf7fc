// The clip player over FFmpeg: from the seek time on one thread decodes the pictures
// and another converts them, so neither waits for the other's work; a third decodes the
// sound into the feed the audio output pulls.
#include "platform/media/ClipPlayer.h"

#include "platform/core/Problem.h"
#include "platform/dispatch/Cancellation.h"
#include "platform/dispatch/WorkerEnd.h"
#include "platform/media/AudioReader.h"
#include "platform/media/ClipPictures.h"
#include "platform/media/FrameConversion.h"
#include "platform/media/FrameReader.h"
#include "platform/media/MediaAsset.h"
#include "platform/media/MediaErrors.h"
#include "platform/media/PlaybackClock.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <limits>
#include <map>
#include <stdexcept>
#include <mutex>
#include <thread>

namespace kelmo {

namespace {

// A late picture is skipped before it is converted, but never more than two in a
// row: a converter that falls behind the clock still shows every third picture,
// rather than one now and then.
constexpr int kSkipLimit = 2;
// A decoder that dropped unreferenced frames to catch up stops doing so once its
// pictures leave it this many frames ahead of the clock.
constexpr double kCaughtUpFrames = 3;
// Pictures that end this many frames short of their segment's end count as its end
// while the decoder dropped frames there: the dropped ones were its last.
constexpr double kDroppedTailFrames = 8;

class MovieClipPlayer final : public ClipPlayer {
public:
    MovieClipPlayer(std::vector<PlaybackSegment> segments, bool single, Options options)
        : segments_(std::move(segments)),
          single_(single),
          options_(std::move(options)),
          clock_(options_.clock ? *options_.clock : Clock::system()) {
        video_ = std::thread([this] { runVideo(); });
    }

    ~MovieClipPlayer() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            stopSound();
        }
        cancel_.cancel();
        wake_.notify_all();
        video_.join();
    }

    void setEndTime(double seconds) override {
        std::lock_guard lock(mutex_);
        endTime_ = seconds;
    }

    void seek(double seconds) override {
        std::lock_guard lock(mutex_);
        seekLocked(std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0);
    }

    void play() override {
        std::lock_guard lock(mutex_);
        const auto now = clock_.now();
        update(now);
        if (status_ == Status::failed) {
            wantPlay_ = true;
            // A clip that opened but failed at its last seek tries that seek again.
            if (opened_) seekLocked(seekTime_);
            return;
        }
        if (wantPlay_ && status_ != Status::paused) return;
        wantPlay_ = true;
        if (status_ != Status::paused) return;
        if (!firstReady_) status_ = Status::waiting;
        else if (!started_) beginPlaying(now);
        // Going on from a pause starts the pictures and the sound afresh from there.
        else seekLocked(clip_.at(now));
    }

    void pause() override {
        std::lock_guard lock(mutex_);
        const auto now = clock_.now();
        update(now);
        wantPlay_ = false;
        if (status_ == Status::playing) clip_.hold(clip_.at(now));
        if (status_ == Status::playing || status_ == Status::waiting) status_ = Status::paused;
        stopSound();
    }

    void setMuted(bool muted) override {
        std::lock_guard lock(mutex_);
        muted_ = muted;
        if (soundPlaying_) options_.audio->setVolume(muted ? 0 : 1);
    }

    Status status() const override {
        std::lock_guard lock(mutex_);
        update(clock_.now());
        return status_;
    }

    std::optional<std::string> failure() const override {
        std::lock_guard lock(mutex_);
        return failure_;
    }

    double currentTime() const override {
        std::lock_guard lock(mutex_);
        const auto now = clock_.now();
        update(now);
        return clip_.at(now);
    }

    std::optional<ClipFrame> newFrame(double seconds) override {
        std::optional<ClipFrame> found;
        {
            std::lock_guard lock(mutex_);
            update(clock_.now());
            auto newest = waiting_.end();
            for (auto it = waiting_.begin(); it != waiting_.end(); ++it)
                if (it->seconds <= seconds) newest = it;
            if (newest == waiting_.end()) return std::nullopt;
            found = std::move(*newest);
            waiting_.erase(waiting_.begin(), newest + 1);
        }
        wake_.notify_all();
        return found;
    }

    std::optional<Event> takeEvent() override {
        std::lock_guard lock(mutex_);
        update(clock_.now());
        if (events_.empty()) return std::nullopt;
        const Event event = events_.front();
        events_.pop_front();
        return event;
    }

private:
    // ---- Under the lock --------------------------------------------------------------

    void seekLocked(double seconds) {
        ++seekSerial_;
        seekTime_ = seconds;
        waiting_.clear();
        firstReady_ = started_ = pictured_ = false;
        clip_.hold(seconds);
        stopSound();
        // Only a clip that never opened stays failed: a read that failed at one time
        // says nothing of the next.
        if (status_ == Status::failed && opened_) failure_.reset();
        if (status_ != Status::failed || opened_) status_ = wantPlay_ ? Status::waiting : Status::paused;
        wake_.notify_all();
    }

    // Brings the state up to `now`: the clock follows the sound, and the end time pauses.
    void update(Clock::TimePoint now) const {
        if (status_ != Status::playing) return;
        if (soundPlaying_)
            if (const std::optional<double> played = options_.audio->playedSeconds())
                clip_.follow(soundStart_ + *played, now);
        if (endTime_ && clip_.at(now) >= *endTime_) {
            clip_.hold(*endTime_);
            status_ = Status::paused;
            wantPlay_ = false;
            events_.push_back(Event::ended);
            stopSound();
        }
    }

    void beginPlaying(Clock::TimePoint now) {
        clip_.start(seekTime_, now);
        status_ = Status::playing;
        started_ = true;
        if (feed_ && options_.audio) {
            soundPlaying_ = options_.audio->start(feed_);
            soundStart_ = seekTime_;
            if (soundPlaying_) options_.audio->setVolume(muted_ ? 0 : 1);
        }
    }

    void stopSound() const {
        if (!soundPlaying_) return;
        options_.audio->stop();
        soundPlaying_ = false;
    }

    // Enough pictures of the current seek are there (or there will be no more): the
    // clock may start. Waiting for a few, not the first alone, lets a decoder whose
    // first pictures come slowly (its threads filling) start ahead of the clock rather
    // than behind it.
    void firstPictureReady() {
        if (firstReady_) return;
        firstReady_ = true;
        if (status_ == Status::waiting) beginPlaying(clock_.now());
    }

    bool superseded(std::uint64_t serial) const { return stopping_ || seekSerial_ != serial; }

    // Whether the decoder should drop the frames nothing refers to, given whether it
    // does now and when the picture it just gave is shown: from the moment a picture
    // leaves it less than a frame before it is due (converting and developing it takes
    // longer than that, so the pictures fall behind the clock) until one leaves it
    // kCaughtUpFrames ahead again. The clock only runs once the first picture is there.
    bool catchingUp(bool dropping, double shownAt, double frameDuration) const {
        if (!options_.catchUp || !firstReady_ || !clip_.running()) return false;
        const double now = clip_.at(clock_.now());
        if (shownAt < now + frameDuration) return true;
        if (shownAt >= now + kCaughtUpFrames * frameDuration) return false;
        return dropping;
    }

    // ---- On the decoding thread ----------------------------------------------------------

    // A segment as the decoding side sees it, once its clip is open.
    struct Placed {
        MediaAsset asset;
        const MediaTrack* track = nullptr;
        ConversionOptions conversion;
        double start = 0;         // player seconds at which it begins
        double end = 0;           // … and ends (the track's end for a single clip)
        double offset = 0;        // player seconds − source seconds
        double frameDuration = 1.0 / 30.0;
        // Its decoder, opened when first needed (or ahead of its cut) and kept across seeks.
        std::shared_ptr<FrameReader> reader;
    };

    void runVideo() {
        std::vector<Placed> placed;
        const MediaTrack* sound = nullptr;
        MediaReadOptions read;
        read.cancellation = cancel_;
        read.threads = options_.threads;
        try {
            std::map<std::string, MediaAsset> opened;  // one open per file
            for (const PlaybackSegment& segment : segments_) {
                throwIfCancelled(cancel_);
                MediaAsset asset = segment.asset ? *segment.asset : [&] {
                    auto found = opened.find(segment.file.path());
                    if (found != opened.end()) return found->second;
                    return opened.emplace(segment.file.path(), MediaAsset::open(segment.file, read)).first->second;
                }();
                const MediaTrack* track = asset.firstVideoTrack();
                if (!track) throw Problem(MediaErrors::unreadable(asset.name()));
                Placed p{asset, track, options_.conversion ? options_.conversion(*track)
                                                           : pictureConversion(*track, options_.longEdge)};
                p.frameDuration = track->frameDurationSeconds();
                if (segment.source.isValid()) {
                    p.start = segment.start;
                    p.end = segment.start + segment.source.duration.seconds();
                    p.offset = segment.start - segment.source.start.seconds();
                } else {
                    p.start = 0;
                    p.end = track->timeRange.end().seconds();
                    p.offset = 0;
                }
                placed.push_back(std::move(p));
            }
            // The first decoder opens with the clip, so a clip that cannot decode fails at once.
            placed.front().reader = std::make_shared<FrameReader>(placed.front().asset, *placed.front().track, read);
            if (single_ && !placed.empty()) {
                const auto sounds = placed.front().asset.tracks(MediaKind::audio);
                if (!sounds.empty() && options_.audio && options_.audio->available()) sound = sounds.front();
            }
            std::lock_guard lock(mutex_);
            duration_ = single_ ? placed.front().asset.duration().seconds() : placed.back().end;
            pictureEnd_ = placed.back().end;
            frameDuration_ = placed.front().frameDuration;
            if (!endTime_) endTime_ = duration_;
            opened_ = true;
        } catch (const Cancelled&) {
            return;
        } catch (const Problem& problem) {
            fail(problem.message());
            return;
        } catch (...) {
            fail(std::nullopt);
            return;
        }
        placed_ = &placed;
        struct Forget {
            const std::vector<Placed>*& placed;
            ~Forget() { placed = nullptr; }
        } forget{placed_};

        std::uint64_t served = 0;
        for (;;) {
            double from = 0, to = 0;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stopping_ || (seekSerial_ != served && status_ != Status::failed); });
                if (stopping_) break;
                served = seekSerial_;
                from = seekTime_;
                to = std::max(endTime_.value_or(duration_), from);
            }
            restartSound(sound, from, to, served);
            playPictures(placed, from, to, served);
        }
        stopSoundThread();
    }

    // Decodes from `from` on a thread of its own, at most kDecodedAhead pictures ahead,
    // segment after segment, while this thread converts them: the decoder never waits
    // for a conversion.
    void playPictures(std::vector<Placed>& placed, double from, double to, std::uint64_t serial) {
        Decoded decoded;
        std::thread decoding([&] { decodePictures(placed, from, to, serial, decoded); });
        struct Join {
            MovieClipPlayer& player;
            Decoded& decoded;
            std::thread& thread;
            ~Join() {
                {
                    std::lock_guard lock(player.mutex_);
                    decoded.abandoned = true;
                }
                player.wake_.notify_all();
                thread.join();
            }
        } join{*this, decoded, decoding};

        int skipped = 0;  // late pictures skipped since the last one converted
        std::optional<std::size_t> current;  // the segment whose pictures came last
        double reached = from;  // where the pictures read so far stop being shown
        // The pictures of segment `index` ended: short of its end (or of `to`), its data broke off.
        bool tailDropped = false;  // the decoder was dropping frames after the last picture read
        auto brokeShort = [&](std::size_t index) {
            const Placed& p = placed[index];
            const double expected = std::min(to, p.end);
            const double slack = tailDropped ? kDroppedTailFrames : 0.5;
            return std::isfinite(expected) && reached < expected - slack * p.frameDuration;
        };
        try {
            for (;;) {
                Decoded::Item item;
                {
                    std::unique_lock lock(mutex_);
                    wake_.wait(lock, [&] { return superseded(serial) || !decoded.frames.empty() || decoded.end.ended(); });
                    if (superseded(serial)) return;
                    if (decoded.frames.empty()) {
                        decoded.end.rethrow();
                        break;
                    }
                    item = std::move(decoded.frames.front());
                    decoded.frames.pop_front();
                }
                wake_.notify_all();
                const Placed& p = placed[item.segment];
                if (current != item.segment) {
                    if (current && brokeShort(*current)) {
                        std::lock_guard lock(mutex_);
                        if (superseded(serial)) return;
                        interrupt();
                        return;
                    }
                    current = item.segment;
                    reached = std::max(reached, std::max(from, p.start));
                }
                tailDropped = item.dropping;
                const DecodedFrame& frame = item.frame;
                const double source = frame.seconds();
                // A segment's first picture may begin before its cut: it is shown from the cut on.
                const double shown = single_ ? source : std::max(source + p.offset, p.start);
                const MediaTime length = frame.duration();
                const double until = std::min(
                    p.end, source + p.offset +
                               (length.isNumeric() && length > MediaTime::zero() ? length.seconds() : p.frameDuration));
                if (!(until > shown)) continue;  // wholly outside the segment
                reached = std::max(reached, until);
                {
                    std::lock_guard lock(mutex_);
                    if (superseded(serial)) return;
                    // A late picture is skipped only for a newer one already decoded: when
                    // decoding is what falls behind, skipping conversions gains nothing
                    // and would throw away pictures that can still be shown.
                    const bool late = firstReady_ && clip_.running() && clip_.at(clock_.now()) >= until;
                    if (late && !decoded.frames.empty() && skipped < kSkipLimit) {
                        ++skipped;
                        continue;
                    }
                }
                skipped = 0;
                auto picture = std::make_shared<const FloatRGBABuffer>(convertFrame(frame, p.conversion));
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return superseded(serial) || waiting_.size() < kWaitingFrames; });
                if (superseded(serial)) return;
                waiting_.push_back({std::move(picture), shown, item.segment, source, until});
                pictured_ = true;
                if (waiting_.size() >= kWaitingFrames) firstPictureReady();
            }
        } catch (const Cancelled&) {
            return;
        } catch (const Problem& problem) {
            brokeOff(serial, problem.message());
            return;
        } catch (...) {
            brokeOff(serial, std::nullopt);
            return;
        }
        // The pictures ended. Short of the last segment's end, the data broke off;
        // otherwise the clock runs on to the end time (a sound may last longer than
        // the pictures).
        std::lock_guard lock(mutex_);
        if (superseded(serial)) return;
        if (current ? brokeShort(*current) : reached < std::min(to, pictureEnd_) - 0.5 * frameDuration_) {
            interrupt();
            return;
        }
        firstPictureReady();
    }

    // Pictures decoded and not converted yet, with how their decoding ended; under the
    // lock. A decode replaced by a seek ends too (without an error), though only its
    // own converter, which leaves on the same seek, ever looks.
    struct Decoded {
        struct Item {
            DecodedFrame frame;
            std::size_t segment = 0;
            bool dropping = false;  // the decoder was dropping unreferenced frames after it
        };
        std::deque<Item> frames;
        WorkerEnd end;           // no more will come, and why decoding stopped short if it did
        bool abandoned = false;  // the converting side stopped taking them
    };
    static constexpr std::size_t kDecodedAhead = 2;

    void decodePictures(std::vector<Placed>& placed, double from, double to, std::uint64_t serial,
                        Decoded& decoded) {
        MediaReadOptions read;
        read.cancellation = cancel_;
        read.threads = options_.threads;
        decoded.end.run(mutex_, wake_, [&] {
            for (std::size_t index = 0; index < placed.size(); ++index) {
                Placed& p = placed[index];
                if (!(p.end > from) && index + 1 < placed.size()) continue;
                if (p.start >= to && index > 0) break;
                if (!p.reader) p.reader = std::make_shared<FrameReader>(p.asset, *p.track, read);
                // Decoders of the cuts already played are let go.
                for (std::size_t earlier = 0; earlier < index; ++earlier) placed[earlier].reader.reset();
                FrameReader* reader = p.reader.get();
                try {
                    const double begin = std::max(from, p.start) - p.offset;
                    const double end = std::min(to, p.end) - p.offset;
                    reader->startReading(MediaTimeRange::fromSeconds(begin, std::max(begin, end)));
                    bool dropping = false;
                    reader->setDroppingUnreferenced(false);
                    bool first = true;
                    for (;;) {
                        {
                            std::lock_guard lock(mutex_);
                            if (decoded.abandoned || superseded(serial)) return;
                        }
                        std::optional<DecodedFrame> frame = reader->nextFrame();
                        if (first && index + 1 < placed.size() && placed[index + 1].start < to &&
                            !placed[index + 1].reader) {
                            // The next cut's decoder opens while this one plays.
                            placed[index + 1].reader =
                                std::make_shared<FrameReader>(placed[index + 1].asset, *placed[index + 1].track, read);
                        }
                        first = false;
                        if (!frame) break;
                        std::unique_lock lock(mutex_);
                        wake_.wait(lock, [&] {
                            return decoded.abandoned || superseded(serial) || decoded.frames.size() < kDecodedAhead;
                        });
                        if (decoded.abandoned || superseded(serial)) return;
                        if (const bool behind = catchingUp(dropping, frame->seconds() + p.offset, p.frameDuration);
                            behind != dropping) {
                            dropping = behind;
                            reader->setDroppingUnreferenced(dropping);
                        }
                        decoded.frames.push_back({std::move(*frame), index, dropping});
                        lock.unlock();
                        wake_.notify_all();
                    }
                } catch (const Cancelled&) {
                    throw;
                } catch (...) {
                    // A decoder whose read failed carries nothing into the next seek,
                    // which opens the clip's decoder afresh.
                    p.reader.reset();
                    throw;
                }
                if (single_) break;
            }
        });
    }

    // A read failed: before any picture of this seek the clip cannot play; later, it
    // broke off.
    void brokeOff(std::uint64_t serial, const std::optional<std::string>& sentence) {
        std::lock_guard lock(mutex_);
        if (superseded(serial)) return;
        if (!pictured_) {
            status_ = Status::failed;
            failure_ = sentence;
            stopSound();
            return;
        }
        interrupt();
    }

    void interrupt() {
        events_.push_back(Event::interrupted);
        if (status_ == Status::playing) clip_.hold(clip_.at(clock_.now()));
        if (status_ != Status::failed) status_ = Status::paused;
        wantPlay_ = false;
        stopSound();
    }

    void fail(const std::optional<std::string>& sentence) {
        std::lock_guard lock(mutex_);
        status_ = Status::failed;
        failure_ = sentence;
        stopSound();
    }

    void restartSound(const MediaTrack* track, double from, double to, std::uint64_t serial) {
        stopSoundThread();
        const bool custom = options_.sound && options_.audio && options_.audio->available();
        if (!track && !custom) return;
        auto feed = std::make_shared<AudioFeed>();
        {
            std::lock_guard lock(mutex_);
            if (superseded(serial)) return;
            feed_ = feed;
        }
        soundFeed_ = feed;
        if (custom) {
            sound_ = std::thread([this, from, to, feed] {
                try {
                    options_.sound(from, to, *feed, cancel_);
                } catch (...) {
                    // Sound that cannot be made leaves the pictures playing alone.
                }
                feed->finish();
            });
            return;
        }
        sound_ = std::thread([this, asset = placed_->front().asset, track = *track, from, to, feed] {
            runSound(asset, track, from, to, *feed);
        });
    }

    void stopSoundThread() {
        if (soundFeed_) soundFeed_->close();
        if (sound_.joinable()) sound_.join();
        soundFeed_.reset();
    }

    void runSound(const MediaAsset& asset, const MediaTrack& track, double from, double to, AudioFeed& feed) {
        try {
            MediaReadOptions read;
            read.cancellation = cancel_;
            AudioReader reader(asset, track, read);
            reader.startReading(MediaTimeRange::fromSeconds(from, to));
            // Sound that begins after the seek time is preceded by silence up to it.
            std::int64_t expected = std::llround(from * AudioFeed::kSampleRate);
            std::vector<float> silence;
            while (std::optional<AudioBlock> block = reader.nextBlock()) {
                if (block->start > expected) {
                    silence.assign(static_cast<std::size_t>(block->start - expected) * AudioFeed::kChannels, 0.0f);
                    if (!feed.write(silence.data(), silence.size() / AudioFeed::kChannels)) return;
                }
                if (!feed.write(block->samples.data(), block->frameCount())) return;
                expected = block->start + static_cast<std::int64_t>(block->frameCount());
            }
        } catch (...) {
            // Sound that cannot be read leaves the pictures playing alone.
        }
        feed.finish();
    }

    const std::vector<PlaybackSegment> segments_;
    const bool single_;  // one whole clip: its own time, its own sound
    const Options options_;
    const std::vector<Placed>* placed_ = nullptr;  // the decoding thread's, while it runs
    const Clock& clock_;
    CancellationToken cancel_;
    std::thread video_;
    // Owned by the decoding thread.
    std::thread sound_;
    std::shared_ptr<AudioFeed> soundFeed_;

    mutable std::mutex mutex_;
    mutable std::condition_variable wake_;
    bool stopping_ = false;
    std::uint64_t seekSerial_ = 0;
    double seekTime_ = 0;
    mutable bool wantPlay_ = false;
    std::optional<double> endTime_;
    mutable Status status_ = Status::paused;
    std::optional<std::string> failure_;
    mutable std::deque<Event> events_;
    std::deque<ClipFrame> waiting_;
    mutable PlaybackClock clip_;
    bool opened_ = false;      // the clips and the first decoder opened: a failure is the seek's
    bool firstReady_ = false;  // the pictures of the current seek are far enough ahead for the clock to start
    bool pictured_ = false;    // a picture of the current seek is there
    bool started_ = false;     // the clock ran since the current seek
    bool muted_ = false;
    std::shared_ptr<AudioFeed> feed_;
    mutable bool soundPlaying_ = false;
    double soundStart_ = 0;
    double duration_ = std::numeric_limits<double>::quiet_NaN();
    double pictureEnd_ = std::numeric_limits<double>::infinity();
    double frameDuration_ = 1.0 / 30.0;
};

}  // namespace

std::unique_ptr<ClipPlayer> ClipPlayer::open(const Url& url, Options options) {
    std::vector<PlaybackSegment> whole{PlaybackSegment{url, std::nullopt, MediaTimeRange{}, 0}};
    return std::make_unique<MovieClipPlayer>(std::move(whole), true, std::move(options));
}

std::unique_ptr<ClipPlayer> ClipPlayer::openSegments(std::vector<PlaybackSegment> segments, Options options) {
    if (segments.empty()) throw std::invalid_argument("a clip player needs at least one segment");
    return std::make_unique<MovieClipPlayer>(std::move(segments), false, std::move(options));
}

}  // namespace kelmo
