/*
 * Prepares a timeline in the background, then shows it either as single stills or as a running
 * player whose frames are graded one at a time. Work runs on the prepare, render, reader or
 * compositor executor with everything it needs captured, and its result is posted back to the main
 * executor, which alone changes the state here. Results can arrive late, so each is checked
 * against a token, a running number or both before it counts. Loading leads to a still, or
 * straight to playback if play was pressed meanwhile. Seeking, unloading, failures and the end all
 * go through stopPlayback.
 */
#include "timeline/player/TimelinePlayback.h"

#include "engine/develop/Develop.h"
#include "platform/core/Problem.h"
#include "platform/dispatch/QueueExecutor.h"
#include "platform/media/ClipPictures.h"
#include "platform/media/MediaImage.h"
#include "timeline/player/LayerSamples.h"
#include "timeline/player/PlayerSound.h"
#include "timeline/player/TimelineComposition.h"
#include "timeline/player/TimelineLiveComposite.h"
#include "timeline/player/TimelineStill.h"
#include "viewer/LiveWindow.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace kelmo {

namespace {

// A failure's sentence, or `fallback` when it has none.
std::string sentence(const std::exception_ptr& error, const std::string& fallback) {
    // Rethrowing is how the stored exception's type is recovered. A Problem without a message and
    // every other type give the fallback.
    try {
        std::rethrow_exception(error);
    } catch (const Problem& problem) {
        return problem.message().value_or(fallback);
    } catch (...) {
        return fallback;
    }
}

bool isCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const Cancelled&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Limits a time to 0 … `duration`: with a duration of 10, 12 gives 10 and -1 gives 0. NaN and both
// infinities give 0, so positive infinity does not land on the end.
double within(double t, double duration) {
    if (!std::isfinite(t)) return 0;
    const double limited = std::min(t, duration);
    return limited >= 0 ? limited : 0;
}

}  // namespace

TimelinePlayback::TimelinePlayback(MainExecutor& main) : TimelinePlayback(main, Options{}) {}

// The library, reader, history and compositor start as empty objects and are later replaced, not
// cleared, so they can be captured or dereferenced without a null check.
TimelinePlayback::TimelinePlayback(MainExecutor& main, Options options)
    : main_(main),
      options_(std::move(options)),
      clock_(options_.clock ? *options_.clock : main.clock()),
      render_(options_.render ? options_.render : QueueExecutor::urgentSerial("Kelmo.timeline")),
      prepare_(options_.prepare ? options_.prepare : QueueExecutor::serial("Kelmo.timeline.prepare")),
      library_(std::make_shared<const Engine::CubeLibrary>()),
      reader_(std::make_shared<TimelineStill>()),
      history_(std::make_shared<LiveWindow>()),
      live_(std::make_shared<TimelineLiveComposite>()) {}

TimelinePlayback::~TimelinePlayback() {
    // First, so that a block already posted to the main executor finds `alive` expired and returns
    // before it touches `this`. The worker lambdas only pass `this` on and read nothing through
    // it.
    life_.reset();
    prepareCancel_.cancel();
    stillCancel_.cancel();
    compositeCancel_.cancel();
    // Stops the decoding threads and the sound before anything they use goes.
    player_.reset();
    work_.close();
}

// ---- Published values ------------------------------------------------------------------

void TimelinePlayback::setImage(std::optional<pixel::Bitmap> image) {
    // Announced on every call, with no comparison of pictures, unlike the setters below, which
    // stay silent when the value is unchanged.
    image_ = std::move(image);
    if (changed) changed(Property::image);
}

void TimelinePlayback::setTime(double time) {
    if (time == time_) return;
    time_ = time;
    if (changed) changed(Property::time);
}

void TimelinePlayback::setPlaying(bool playing) {
    if (playing == playing_) return;
    playing_ = playing;
    if (changed) changed(Property::playing);
}

void TimelinePlayback::setIssue(std::optional<std::string> issue) {
    if (issue == issue_) return;
    issue_ = std::move(issue);
    if (changed) changed(Property::issue);
}

// ---- Loading ---------------------------------------------------------------------------

void TimelinePlayback::load(std::vector<Frame> frames, std::vector<bool> mutes, TimelineMix mix,
                            std::optional<TimelinePlan> plan, std::shared_ptr<const Engine::CubeLibrary> library,
                            double time) {
    // Cancels an earlier preparation and resets the state before new values are set; run later, it
    // would wipe the plan, library and time stored below. An empty list of frames therefore leaves
    // the timeline unloaded.
    unload();
    if (frames.empty()) return;
    library_ = library ? std::move(library) : std::make_shared<const Engine::CubeLibrary>();
    plan_ = std::move(plan);
    double duration = 0;
    // Trims of 2 to 5 and 0 to 4 give 7 s; a frame without a trim adds nothing.
    for (const Frame& frame : frames)
        if (frame.trim) duration += frame.trim->end - frame.trim->start;
    duration_ = duration;
    setTime(within(time, duration_));

    preparing_ = true;
    // Identifies this load. unload() raises the number as well, so a result that arrives after
    // either no longer matches.
    const std::uint64_t preparation = ++preparation_;
    prepareCancel_ = CancellationToken();
    const CancellationToken cancel = prepareCancel_;
    std::weak_ptr<int> alive = life_;
    MainExecutor* main = &main_;
    work_.post(*prepare_, [this, alive, main, preparation, cancel, frames = std::move(frames), mutes = std::move(mutes),
                    mix = std::move(mix), open = options_.open] {
        std::shared_ptr<TimelineProgram> program;
        std::exception_ptr error;
        try {
            program = std::make_shared<TimelineProgram>(TimelineProgram::build(frames, mutes, mix, cancel, open));
        } catch (...) {
            error = std::current_exception();
        }
        main->post([this, alive, preparation, cancel, program = std::move(program), error] {
            // `alive` is tested first because the other checks read members through `this`.
            if (alive.expired() || cancel.isCancelled() || preparation != preparation_) return;
            if (error && isCancellation(error)) return;
            // Must come before the pending mix is replayed below, as updateMix would otherwise
            // only store it again.
            preparing_ = false;
            if (error) {
                setPlaying(false);
                setIssue(sentence(error, kCannotPlay));
                return;
            }
            program_ = program;
            if (pendingMix_) {
                // Moved out before the reset, because updateMix takes a reference that must not
                // point into `pendingMix_`.
                const TimelineMix pending = std::move(*pendingMix_);
                pendingMix_.reset();
                updateMix(pending);
            }
            // Play may have been pressed while the program was being built; `playing_` is then
            // already true and only the player is missing.
            if (playing_) startPlayback();
            else refreshStill();
        });
    });
}

void TimelinePlayback::unload() {
    scrubbing_ = false;
    prepareCancel_.cancel();
    ++preparation_;
    preparing_ = false;
    pendingMix_.reset();
    plan_.reset();
    ++planRevision_;
    stillCancel_.cancel();
    // A still that finishes after this fails the request check in stillDone, and clearing
    // `stillRunning_` lets the next one start without waiting for it.
    ++stillRequest_;
    stillRunning_ = false;
    // A job still running keeps the old reader alive through its own capture.
    reader_ = std::make_shared<TimelineStill>();
    // Also does its work when nothing plays: it cancels the compositing token and drops the layer
    // streams along with any player.
    stopPlayback();
    program_.reset();
    duration_ = 0;
    library_ = std::make_shared<const Engine::CubeLibrary>();
    setTime(0);
    setIssue(std::nullopt);
    if (image_) setImage(std::nullopt);
}

void TimelinePlayback::updateMix(const TimelineMix& mix) {
    // An invalid mix is ignored, and the one in force stays.
    if (!mix.isValid()) return;
    if (preparing_) {
        // Only the latest mix is kept; it is applied once the program is ready.
        pendingMix_ = mix;
        return;
    }
    if (!program_) return;
    applyMix(mix);
}

void TimelinePlayback::applyMix(const TimelineMix& mix) {
    // Stored in the program for the next start of playback; the switch below passes the same mix
    // to a player that is already running.
    program_->audioMix = program_->mix.audioMix(mix);
    if (mixSwitch_ && program_->audioMix) mixSwitch_->set(*program_->audioMix);
}

void TimelinePlayback::setPlan(std::optional<TimelinePlan> plan) {
    plan_ = std::move(plan);
    // Marks running jobs as belonging to an older plan, so that their failures are not reported
    // against the new one.
    ++planRevision_;
    if (!plan_) live_ = std::make_shared<TimelineLiveComposite>();
    // While playing, the next rendered frame picks up `plan_` by itself.
    if (!playing_) refreshStill();
}

// ---- Transport -------------------------------------------------------------------------

void TimelinePlayback::seekTo(bool scrubbing, double seconds) {
    // A seek during playback leaves it stopped; nothing here starts it again.
    if (playing_) stopPlayback();
    scrubbing_ = scrubbing;
    setTime(within(seconds, duration_));
    refreshStill();
}

void TimelinePlayback::togglePlayback() {
    if (playing_) {
        stopPlayback();
        refreshStill();
        return;
    }
    // During preparation play is accepted: `playing_` turns true now and load's completion starts
    // the player.
    if (!program_ && !preparing_) return;
    // Pressed at or near the end, play begins again from 0.
    if (time_ >= duration_ - kEndMargin) setTime(0);
    scrubbing_ = false;
    // Withdraws the running still, which could otherwise arrive late and replace a playing
    // picture.
    stillCancel_.cancel();
    ++stillRequest_;
    stillRunning_ = false;
    reader_ = std::make_shared<TimelineStill>();
    setIssue(std::nullopt);
    setPlaying(true);
    if (program_) startPlayback();
}

void TimelinePlayback::startPlayback() {
    if (!program_) return;
    // Frames and prewarms carry this number; one from an earlier playback no longer matches and is
    // dropped.
    ++playback_;
    // Each playback has its own token: the one of the last playback was cancelled when it stopped.
    compositeCancel_ = CancellationToken();
    published_ = skipped_ = 0;
    std::vector<PlaybackSegment> segments;
    // Each segment takes its source position and its length in ticks and its place on the timeline
    // in seconds. With `sourceTick` 1200 and ticks 600 to 1800 on the timeline, it reads 1200
    // ticks of source from 1200 on.
    for (const TimelineProgram::Shot& shot : program_->shots)
        segments.push_back({shot.file.url, shot.asset,
                            {MediaTime(shot.sourceTick, MediaTime::kDefaultTimescale),
                             MediaTime(shot.endTick - shot.startTick, MediaTime::kDefaultTimescale)},
                            shot.start});
    ClipPlayer::Options player;
    player.audio = options_.audio;
    player.clock = &clock_;
    const double edge = plan_ ? kLayeredEdge : kSingleEdge;
    // Turned upright and brought to the preview size in the one conversion.
    player.conversion = [edge](const MediaTrack& track) { return pictureConversion(track, edge); };
    mixSwitch_.reset();
    // With no mix or no tracks the player gets no sound callback, and applyMix then finds no
    // switch to set.
    if (program_->audioMix && !program_->composition.tracks.empty()) {
        mixSwitch_ = std::make_shared<MixSwitch>(*program_->audioMix);
        // The callback owns copies of the composition and the assets and shares the switch, so it
        // does not depend on `program_`, while a mix set later still reaches it.
        player.sound = [composition = program_->composition, assets = program_->assets, mix = mixSwitch_](
                           double from, double to, AudioFeed& feed, const CancellationToken& cancel) {
            playMix(composition, *mix, from, to, feed, cancel, assets);
        };
    }
    player_ = options_.player ? options_.player(std::move(segments), std::move(player))
                              : ClipPlayer::openSegments(std::move(segments), std::move(player));
    // The position is set before play, which may wait for the prewarm.
    player_->seek(time_);
    prewarmThenPlay();
}

void TimelinePlayback::prewarmThenPlay() {
    // With fewer than two layer samples due there is nothing to wait for, and the player starts at
    // once.
    if (!plan_ || planLayerSamples(*plan_, kLayeredEdge, time_).size() < 2) {
        player_->play();
        return;
    }
    // Several layers are due at the start: their streams open before the pictures run.
    compositing_ = true;
    const CancellationToken cancel = compositeCancel_;
    const std::size_t index = TimelineProgram::shotIndex(program_->shots, time_);
    std::weak_ptr<int> alive = life_;
    MainExecutor* main = &main_;
    work_.post(live_->strand(), [this, alive, main, cancel, live = live_, shot = program_->shots[index],
                          library = library_, plan = *plan_, time = time_, playback = playback_,
                          revision = planRevision_] {
        std::exception_ptr error;
        try {
            // Called for its side effect: the compositor keeps the streams opened here for the
            // first frames. The pictures are discarded, and no V1 frame exists yet.
            live->readLayers(shot, std::nullopt, *library, plan, time, cancel);
        } catch (...) {
            error = std::current_exception();
        }
        main->post([this, alive, cancel, playback, revision, error] {
            if (alive.expired() || cancel.isCancelled() || playback != playback_ || !player_) return;
            if (error && isCancellation(error)) return;
            compositing_ = false;
            // A failure under a plan that has since been replaced does not stop the start;
            // playback goes on below with the current plan.
            if (error && revision == planRevision_) {
                stopPlayback();
                setIssue(sentence(error, kCannotPlay));
                return;
            }
            player_->play();
        });
    });
}

void TimelinePlayback::stopPlayback() {
    // Cancels the prewarm or composite under way; its main block sees the cancelled token and
    // leaves the flags reset here alone.
    compositeCancel_.cancel();
    compositing_ = false;
    live_ = std::make_shared<TimelineLiveComposite>();
    // Stops the pictures and the sound; the device's buffer goes with its feed.
    player_.reset();
    mixSwitch_.reset();
    // Needed for the frames graded without a plan, which carry no token and are told apart by this
    // number alone.
    ++playback_;
    rendering_ = false;
    // Lies before the timeline's start at 0, so the first frame of the next playback counts as a
    // new cut.
    previousStart_ = -1;
    history_ = std::make_shared<LiveWindow>();
    setPlaying(false);
}

// ---- Frames ----------------------------------------------------------------------------

void TimelinePlayback::tick() {
    if (!player_) return;
    if (player_->status() == ClipPlayer::Status::failed) {
        // Copied out first, since stopPlayback destroys the player that holds it.
        const std::string message = player_->failure().value_or(kCannotPlay);
        stopPlayback();
        setIssue(message);
        return;
    }
    while (const std::optional<ClipPlayer::Event> event = player_->takeEvent()) {
        // Destroys `player_`, so the loop must not test its condition again; the return below ends
        // it after one event.
        stopPlayback();
        if (*event == ClipPlayer::Event::interrupted) {
            setIssue(std::string(kStopped));
        } else {
            // Set after the stop, so that the still asked for next shows the end of the timeline.
            setTime(duration_);
            refreshStill();
        }
        return;
    }
    if (player_->status() != ClipPlayer::Status::playing) return;
    const double t = player_->currentTime();
    if (!std::isfinite(t)) return;
    // One frame is rendered at a time. A tick during a render returns before it asks for a frame,
    // so `skipped_` counts ticks, whether or not a new picture was ready.
    if (rendering_) {
        ++skipped_;
        return;
    }
    std::optional<ClipFrame> frame = player_->newFrame(t);
    if (!frame) return;
    renderFrame(std::move(*frame), t);
}

void TimelinePlayback::renderFrame(ClipFrame frame, double itemTime) {
    // Two times are kept apart: `a`, the player's clock, is published as the playhead, while `b`,
    // the picture's own time, selects the source and composite time. A picture without a finite
    // time uses `a`.
    const double a = within(itemTime, duration_);
    const double b = std::isfinite(frame.seconds) ? within(frame.seconds, duration_) : a;
    const std::size_t index = std::min(frame.segment, program_->shots.size() - 1);
    const TimelineProgram::Shot& shot = program_->shots[index];
    if (previousStart_ != shot.start) {
        // A new cut never sees the frames of the one before.
        previousStart_ = shot.start;
        history_ = std::make_shared<LiveWindow>();
    }
    // Time since the cut began, held within its length. With the cut at 4, `b` at 5.5 and
    // `sourceStart` 10, `local` is 1.5 and the grade is taken at source second 11.5.
    const double local = std::clamp(b - shot.start, 0.0, shot.end - shot.start);
    const pixel::Image image = pictureImage(frame.picture);
    rendering_ = true;
    std::weak_ptr<int> alive = life_;
    MainExecutor* main = &main_;
    const std::uint64_t playback = playback_;

    if (plan_) {
        // Kept just short of the cut's end, which is where the next cut begins: for a cut from 2
        // to 5, 5 becomes 4.99999 and 1.9 becomes 2.
        const double compositeTime = std::max(shot.start, std::min(b, shot.end - 0.00001));
        compositing_ = true;
        const CancellationToken cancel = compositeCancel_;
        // The job shares the present compositor and history and copies the plan, so replacing any
        // of them during the render does not affect it.
        work_.post(live_->strand(), [this, alive, main, cancel, live = live_, shot, index, image, history = history_,
                              library = library_, plan = *plan_, compositeTime, playback, revision = planRevision_, a] {
            std::optional<pixel::Bitmap> picture;
            std::exception_ptr error;
            try {
                picture = live->render(shot, index, image, *history, *library, plan, compositeTime, cancel);
            } catch (...) {
                error = std::current_exception();
            }
            main->post([this, alive, cancel, playback, revision, picture = std::move(picture), error, a]() mutable {
                if (alive.expired() || cancel.isCancelled() || playback != playback_) return;
                // Cleared before the error is looked at, so that a failure under an old plan drops
                // just this frame and the next tick can render with the new plan.
                rendering_ = false;
                compositing_ = false;
                if (error) {
                    if (isCancellation(error) || revision != planRevision_) return;
                    stopPlayback();
                    setIssue(sentence(error, kCannotPlay));
                    return;
                }
                ++published_;
                setImage(std::move(picture));
                setTime(a);
            });
        });
        return;
    }

    work_.post(*render_, [this, alive, main, image, shot, history = history_, library = library_, playback,
                   source = shot.sourceStart + local, a] {
        // The window returns the frame to develop together with its neighbours, so each frame must
        // be pushed before it is developed.
        const LiveWindow::Pushed pushed = history->push(image, isTemporal(shot.file.grade), source, shot.interval);
        const pixel::Image developed = Engine::develop(pushed.frame, shot.file.grade, *library, pushed.neighbours,
                                                       image.colorSpace(), source, Engine::Folding::automatic);
        std::optional<pixel::Bitmap> picture = renderDisplay(developed);
        main->post([this, alive, playback, picture = std::move(picture), a,
                    file = shot.file.url.lastPathComponent()]() mutable {
            // The playback number is left to finishFrame, as it may be read only once `this` is
            // known to be alive.
            if (alive.expired()) return;
            finishFrame(playback, std::move(picture), a, std::move(file));
        });
    });
}

void TimelinePlayback::finishFrame(std::uint64_t playback, std::optional<pixel::Bitmap> picture, double time,
                                   std::string file) {
    // A frame of a playback that was stopped or restarted meanwhile changes nothing.
    if (playback != playback_) return;
    rendering_ = false;
    if (!picture) {
        stopPlayback();
        setIssue("Cannot render " + file + ".");
        return;
    }
    ++published_;
    setImage(std::move(picture));
    setTime(time);
}

// ---- Stills ----------------------------------------------------------------------------

void TimelinePlayback::refreshStill() {
    // At most one still runs. A request made meanwhile is not queued; stillDone compares the time,
    // scrubbing and plan on return and asks again if they have moved on.
    if (!program_ || stillRunning_) return;
    const double t = time_;
    const std::size_t index = TimelineProgram::shotIndex(program_->shots, t);
    stillRunning_ = true;
    const std::uint64_t request = ++stillRequest_;
    stillCancel_ = CancellationToken();
    const CancellationToken cancel = stillCancel_;
    std::weak_ptr<int> alive = life_;
    MainExecutor* main = &main_;
    std::shared_ptr<const TimelineProgram> program = program_;
    work_.post(reader_->strand(), [this, alive, main, cancel, request, reader = reader_, program, index, t,
                            scrubbing = scrubbing_, plan = plan_, revision = planRevision_, library = library_] {
        std::optional<pixel::Bitmap> picture;
        std::optional<std::string> failure;
        try {
            picture = reader->render(program->shots[index], index, *library, scrubbing, plan, t, cancel);
        } catch (const Cancelled&) {
            // Nothing is posted back. Whoever cancels must clear `stillRunning_` itself, as unload
            // and togglePlayback do, or no further still could start.
            return;
        } catch (...) {
            failure = sentence(std::current_exception(), kCannotPlay);
        }
        main->post([this, alive, request, t, scrubbing, revision, index, program, picture = std::move(picture),
                    failure = std::move(failure)]() mutable {
            if (alive.expired()) return;
            stillDone(request, t, scrubbing, revision, index, program, std::move(picture), std::move(failure));
        });
    });
}

void TimelinePlayback::stillDone(std::uint64_t request, double time, bool scrubbing, std::uint64_t revision,
                                 std::size_t index, std::shared_ptr<const TimelineProgram> program,
                                 std::optional<pixel::Bitmap> picture, std::optional<std::string> failure) {
    if (request != stillRequest_ || !stillRunning_) return;  // cancelled meanwhile
    stillRunning_ = false;
    // The result answers the present state only if the playhead, the scrubbing flag and the plan
    // are all as they were at the request.
    const bool fresh = time == time_ && scrubbing == scrubbing_ && revision == planRevision_;
    if (fresh) {
        if (picture) {
            setImage(std::move(picture));
            setIssue(std::nullopt);
        } else {
            setIssue(std::move(failure));
        }
        return;
    }
    // Late: still worth showing while the playhead stays in the same cut and the user
    // scrubs on, or when only the plan changed.
    if (picture && TimelineProgram::shotIndex(program->shots, time_) == index &&
        ((scrubbing && scrubbing_) || (time == time_ && scrubbing == scrubbing_)))
        setImage(std::move(picture));
    // Asks for the present state: after a scrub from 3.0 to 3.4 within one cut, the picture of 3.0
    // is shown and 3.4 is rendered next. The failure of a late still is dropped, since the new
    // request reports its own.
    refreshStill();
}

}  // namespace kelmo
