/*
 * Exports a clip as a finished movie file and reads the result back before calling it good.
 * checkMovieReadable opens the source, and writeMovie plans the output, sets up the tracks, runs
 * one pump per track and closes the file. The pumps share a writer, an activity record and a
 * PumpFailures, through which a failure in one stops the others. verifyWrittenMovie then compares
 * the file on disk with the plan. Errors leave as exceptions, and cancellation is tested between
 * the steps.
 */
#include "delivery/MovieExport.h"

#include "delivery/MoviePumps.h"
#include "delivery/MovieSettings.h"
#include "delivery/TemporalStream.h"
#include "platform/core/Problem.h"
#include "platform/dispatch/ThreadPool.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileDescriptor.h"
#include "platform/media/AudioPacketReader.h"
#include "platform/media/MovieWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <exception>
#include <thread>
#include <mutex>

namespace kelmo::Engine {

std::string encoderRefusedMessage(const std::string& codecName) {
    return "This computer cannot encode this movie as " + codecName + ".";
}

// Keeps the tracks whose time span overlaps the range by more than an instant. For a range of 2 to
// 5 s, a track from 4 to 9 s overlaps from 4 to 5 and stays; one from 0 to 2 s gives start 2 and
// end 2 and is left out. The returned pointers are the caller's own, in the same order.
std::vector<const MediaTrack*> soundTracksMeeting(const std::vector<const MediaTrack*>& tracks,
                                                  const MediaTimeRange& range) {
    std::vector<const MediaTrack*> meeting;
    for (const MediaTrack* track : tracks) {
        const MediaTimeRange& span = track->timeRange;
        // Spans without usable numbers are skipped before end() and the comparisons rely on them.
        if (!span.isValid() || !span.start.isNumeric() || !span.duration.isNumeric()) continue;
        const MediaTime start = span.start > range.start ? span.start : range.start;
        const MediaTime end = span.end() < range.end() ? span.end() : range.end();
        if (start < end) meeting.push_back(track);
    }
    return meeting;
}

void cancelMovieLoading(const CancellationToken& loading) {
    // The cancel runs on a pool thread, so whoever cancels the export does not have to wait for
    // the loading to react.
    ThreadPool::shared().submit([loading] { loading.cancel(); });
}

MediaAsset checkMovieReadable(const Url& url, const CancellationToken& cancel) {
    throwIfCancelled(cancel);
    // Loading has a token of its own, which the caller's token cancels indirectly through the
    // pool.
    const CancellationToken loading;
    cancel.onCancel([loading] { cancelMovieLoading(loading); });
    MediaReadOptions options;
    options.cancellation = loading;
    std::optional<MediaAsset> asset;
    try {
        asset.emplace(MediaAsset::open(url, options));
    } catch (const Problem&) {
        // Cancelling can make the open fail, so this test comes first; otherwise a cancelled
        // export would be reported as an unreadable movie.
        throwIfCancelled(cancel);
        throw Problem(kMovieUnreadableMessage);
    }
    // The open may also succeed before the cancel reaches it.
    throwIfCancelled(cancel);
    return std::move(*asset);
}

// Opens the finished file afresh and checks its track count, picture size and duration against the
// plan, then the codecs of an MP4. A file that cannot be opened gets the same message as one that
// differs.
void verifyWrittenMovie(const std::string& path, const MoviePlan& plan, std::size_t expectedAudioTracks) {
    std::optional<MediaAsset> written;
    try {
        written = MediaAsset::open(Url::fromFilePath(path));
    } catch (const Problem&) {
        throw Problem(kMovieCheckMessage);
    }
    const MediaTrack* video = written->firstVideoTrack();
    const std::vector<const MediaTrack*> audio = written->tracks(MediaKind::audio);
    // Allows a little over one frame, but at least 0.08 s: at 25 frames per second 1.1 × 0.04 is
    // 0.044, so 0.08 holds; at 10 frames per second it is 0.11.
    const double tolerance = std::max(1.1 * plan.frameDuration, 0.08);
    const double difference = std::abs(written->duration().seconds() - plan.range.duration.seconds());
    // The missing-track test must stay first, since the size tests use the pointer. Writing the
    // last test as a negation also rejects a duration that is NaN.
    if (!video || audio.size() != expectedAudioTracks || video->naturalSize.width != plan.width ||
        video->naturalSize.height != plan.height || !(difference < tolerance))
        throw Problem(kMovieCheckMessage);
    if (plan.mp4) {
        if (video->codec != "h264" || video->codecTag != "avc1") throw Problem(kMP4VideoCheckMessage);
        // Looking at the first sound track is enough, because writeMovie expects at most one in an
        // MP4 and the count was checked above.
        if (!audio.empty() && (audio[0]->codec != "aac" || audio[0]->channels != 2 || audio[0]->sampleRate != 48000))
            throw Problem(kMP4AudioCheckMessage);
    }
}

namespace {

// A file that cannot be written is named in the sentence, as the timeline's movies are.
[[noreturn]] void throwWriteFailure(const StagedFile& file, int code) {
    // Without a target name there is nothing to put in the sentence, so the general message is
    // used.
    if (file.targetName.empty()) throw Problem(kEncodingIncompleteMessage);
    throw FileError::saving(code, file.targetName);
}

// The first failure among the pumps; the first one also stops the others.
class PumpFailures {
public:
    explicit PumpFailures(CancellationToken pumps) : pumps_(std::move(pumps)) {}
    template <typename Body>
    void run(Body&& body) {
        try {
            body();
        } catch (...) {
            {
                std::lock_guard lock(mutex_);
                // Later exceptions are dropped, as they are often just the other pumps reacting to
                // the cancel below.
                if (!first_) first_ = std::current_exception();
            }
            // The cancel happens after the lock is released, so its handlers never run while the
            // mutex is held.
            pumps_.cancel();
        }
    }
    std::exception_ptr first() const {
        std::lock_guard lock(mutex_);
        return first_;
    }

private:
    CancellationToken pumps_;
    mutable std::mutex mutex_;
    std::exception_ptr first_;
};

}  // namespace

// Works in a fixed order: plan, create the file, add the tracks, start the writer, pump, join,
// then finish and verify. The asset, library, heartbeat and callbacks are used by reference
// throughout and must outlive the call.
void writeMovie(const Frame& item, const MediaAsset& asset, const StagedFile& file, const CubeLibrary& library,
                LongEdge longEdge, Heartbeat& heartbeat, const std::function<void(double)>& progress,
                const CancellationToken& cancel, const MovieExportOptions& options) {
    const auto began = std::chrono::steady_clock::now();
    throwIfCancelled(cancel);
    // A name without a dot gives the whole name, since npos + 1 wraps to 0.
    const std::string extension = file.name.substr(file.name.rfind('.') + 1);
    const MoviePlan plan = planMovie(item, asset, extension, longEdge);
    throwIfCancelled(cancel);
    // Tested before the file is created, so a missing kernel leaves no file from here.
    if (plan.temporal && !TemporalStream::kernelAvailable()) throw Problem(kTemporalMissingMessage);

    const VideoSettings settings = videoSettings(plan.mp4, plan.video->codecTag == "avc1" ? ColorTransfer::srgb
                                                                                          : ColorTransfer::bt709,
                                                 plan.width, plan.height, plan.expectedFrameRate());
    // The name is resolved from the open folder rather than a path, and O_EXCL makes the open fail
    // if the name is already taken, so no existing file is overwritten.
    const FileDescriptor fd(options.open ? options.open(file)
                                         : ::openat(file.folder, file.name.c_str(),
                                                    O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd) throwWriteFailure(file, errno);

    MovieLayout layout;
    layout.mp4 = plan.mp4;
    layout.faststart = plan.mp4;
    layout.movieTimescale = plan.mp4 || plan.trimmed ? MediaTime::kDefaultTimescale : 0;
    layout.fileName = file.targetName;
    MovieWriter writer(fd.get(), file.path, layout);
    writer.setCancellation(cancel);

    VideoEncoding encoding;
    encoding.codec = plan.mp4 ? VideoCodec::h264 : VideoCodec::hevc;
    encoding.width = plan.width;
    encoding.height = plan.height;
    encoding.frameRate = settings.frameRate;
    encoding.timescale = plan.timescale;
    encoding.bitRate = settings.bitRate;
    encoding.transfer = settings.transfer;
    encoding.preset = plan.mp4 ? kH264Preset : kHEVCPreset;
    // The interval is rounded down to whole frames: 2 s at 29.97 frames per second would give 59.
    encoding.keyFrameInterval = plan.mp4 ? int(std::floor(settings.keyFrameIntervalSeconds * settings.frameRate)) : 0;
    const std::optional<int> video = writer.addVideo(encoding);
    if (!video) throw Problem(encoderRefusedMessage(plan.codecName));

    // The sound tracks: every one copied for MOV, the ones in the range mixed for MP4.
    std::vector<std::unique_ptr<AudioPacketReader>> sources;
    std::vector<std::function<void(PumpActivity&, const CancellationToken&)>> soundPumps;
    std::string audioDescription = "none";
    std::size_t expectedAudio = 0;
    if (plan.mp4) {
        // If no track meets the range, the MP4 gets no sound track and the expected count stays 0.
        const std::vector<const MediaTrack*> mixed = soundTracksMeeting(plan.audio, plan.range);
        throwIfCancelled(cancel);
        if (!mixed.empty()) {
            const AudioSettings& sound = audioSettings();
            const std::optional<int> input = writer.addSoundEncoder({sound.sampleRate, sound.channels, sound.bitRate});
            if (!input) throw Problem(kAACRefusedMessage);
            // The track list and index are copied because they go out of scope before the pump
            // runs; everything else captured by reference lives until the threads are joined.
            soundPumps.push_back([&, mixed, index = *input](PumpActivity& activity, const CancellationToken& token) {
                pumpSoundMix(asset, mixed, plan, writer, index, activity, token);
            });
            expectedAudio = 1;
            audioDescription = "aac 48000 Hz stereo 192000 bit/s from " + std::to_string(mixed.size()) + " track(s)";
        }
    } else {
        for (const MediaTrack* track : plan.audio) {
            sources.push_back(std::make_unique<AudioPacketReader>(asset, *track));
            const int index = writer.addSoundCopy(*sources.back());
            // The loop's own variables are copied for the same reason.
            soundPumps.push_back([&, track, index](PumpActivity& activity, const CancellationToken& token) {
                pumpSoundCopy(asset, *track, plan, writer, index, activity, token);
            });
        }
        expectedAudio = plan.audio.size();
        if (expectedAudio) audioDescription = "copy ×" + std::to_string(expectedAudio);
    }
    // The readers are needed only for adding the tracks; the copy pumps are given the asset and
    // the track instead.
    sources.clear();

    throwIfCancelled(cancel);
    writer.start();

    // One task per track: each sound track on a thread of its own, the video on this
    // one. The sound pumps spend most of their time waiting for the video to catch up,
    // and must run beside it: on the shared pool they would wait for a free worker,
    // and the video, held back behind sound that never starts, with them.
    const CancellationToken pumps = cancel.child();
    PumpActivity activity(options.clock ? *options.clock : PumpClock::system(), &heartbeat);
    PumpFailures failures(pumps);
    // Declared after activity and failures so that it is destroyed first: if an exception leaves
    // this function, the threads are joined while the objects they use still exist.
    std::vector<std::jthread> running;
    for (auto& pump : soundPumps)
        failures.run([&] {
            // The inner run keeps a pump's exception from leaving its thread, which would end the
            // program. The outer one catches a thread that cannot be started and stops those
            // already running.
            running.emplace_back([&failures, &pump, &activity, pumps] { failures.run([&] { pump(activity, pumps); }); });
        });
    VideoPumpResult read;
    failures.run([&] {
        read = pumpVideo(asset, plan, item.grade, library, writer, *video, activity,
                         [&](double p) { heartbeat.beat(p, progress); }, pumps, options.encoding);
    });
    // Sound must be completely handed over, and the failures settled, before anything below looks
    // at them or finishes the file.
    running.clear();  // joins them
    // The caller's cancel is tested before the failures, so a pump error caused by it is not
    // reported in its place.
    throwIfCancelled(cancel);
    if (const std::exception_ptr failure = failures.first()) std::rethrow_exception(failure);

    // A source that broke off early gives fewer frames than the range holds. A picture
    // that ends before the sound does is whole: its frames are read to its own end.
    const double tolerance = std::max(1.1 * plan.frameDuration, 0.08);
    // With a tolerance of 0.08 s and a picture ending at 10 s, reading up to 9.95 s passes and up
    // to 9.9 s does not.
    if (read.frames == 0 || plan.pictureEnd.seconds() - read.readUntil >= tolerance)
        throw Problem(kIncompleteSourceMessage);
    throwIfCancelled(cancel);
    writer.finish();
    // Flushing comes after finish, which still writes to the file, and a failure here counts as a
    // failed save.
    if (::fsync(fd.get()) != 0) throwWriteFailure(file, errno);
    verifyWrittenMovie(file.path, plan, expectedAudio);

    // The report is sent only once the file has passed its check, and its seconds include that
    // check.
    if (options.done) {
        MovieExportReport report;
        report.frames = read.frames;
        report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        report.video = writer.videoDescription();
        report.audio = audioDescription;
        report.width = plan.width;
        report.height = plan.height;
        options.done(report);
    }
}

}  // namespace kelmo::Engine
