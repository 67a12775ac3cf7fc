/*
 * Encodes the opened cuts and their sound into the staged file, then reads the result back to
 * check it. The picture pass runs on the calling thread and the sound pass on a second one, both
 * feeding a single MovieWriter. Failures links them: the first error is kept and stops the other
 * pass. The writer is finished, synced and verified after both have ended without error.
 */
#include "timeline/export/TimelineMovieWriter.h"

#include "delivery/MovieExport.h"
#include "delivery/MovieSettings.h"
#include "platform/core/Problem.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileDescriptor.h"
#include "platform/media/MediaAsset.h"
#include "platform/media/MovieWriter.h"
#include "timeline/export/Soundtrack.h"
#include "timeline/export/TimelineExporter.h"
#include "timeline/export/VideoPass.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <exception>
#include <future>
#include <mutex>

namespace kelmo::timeline_export {

namespace {

// In seconds. One frame at 60 a second lasts about 0.0167, so a track short by a single frame
// fails the check.
constexpr double kTrackTolerance = 0.002;

// The first failure of the two passes; it also stops the other pass.
class Failures {
public:
    explicit Failures(CancellationToken passes) : passes_(std::move(passes)) {}
    // Nothing thrown by `body` leaves this method; the caller has to ask first() once both passes
    // are over.
    void run(const std::function<void()>& body) {
        try {
            body();
        } catch (...) {
            {
                std::lock_guard lock(mutex_);
                // A later error is usually the Cancelled that the first one set off in the other
                // pass, and would hide the real cause.
                if (!first_) first_ = std::current_exception();
            }
            // Cancelling comes after the error is stored. The other way round, the other pass
            // could record its Cancelled first.
            passes_.cancel();
        }
    }
    std::exception_ptr first() const {
        std::lock_guard lock(mutex_);
        return first_;
    }

private:
    CancellationToken passes_;
    mutable std::mutex mutex_;
    std::exception_ptr first_;
};

// MOV: 24-bit PCM packets made straight in the packet's own buffer.
class PCMSink final : public SoundSink {
public:
    PCMSink(MovieWriter& writer, int input, Engine::PumpActivity& activity, CancellationToken cancel)
        : writer_(writer), input_(input), activity_(activity), cancel_(std::move(cancel)) {}
    void append(const float* samples, std::size_t frames, std::int64_t position) override {
        // A stereo frame takes 6 bytes, so a full silence buffer of 8,192 frames makes a packet of
        // 49,152.
        MediaPacket packet = writer_.pcmPacket(input_, frames, position,
                                               [&](std::uint8_t* out) { toSigned24(samples, 2 * frames, out); });
        throwIfCancelled(cancel_);
        // The packet is held outside the lambda, since the same one may be offered repeatedly
        // until the writer takes it.
        Engine::offerUntilTaken([&] { return writer_.tryAppend(input_, packet); }, activity_, cancel_);
    }

private:
    MovieWriter& writer_;
    int input_;
    Engine::PumpActivity& activity_;
    CancellationToken cancel_;
};

// MP4: the samples through the writer's AAC encoder, which gathers whole frames of 1,024.
class AACSink final : public SoundSink {
public:
    AACSink(MovieWriter& writer, int input, Engine::PumpActivity& activity, CancellationToken cancel)
        : writer_(writer), input_(input), activity_(activity), cancel_(std::move(cancel)) {}
    // The position is ignored: the encoder just receives samples in sequence, so timing relies on
    // the mixdown's gapless run from 0.
    void append(const float* samples, std::size_t frames, std::int64_t) override {
        scratch_.resize(2 * frames);
        for (std::size_t i = 0; i < scratch_.size(); ++i) scratch_[i] = saneSample(samples[i]);
        send(writer_.encodeSound(input_, scratch_.data(), frames));
    }
    // Call once after the last append and before the input is finished, or the samples still held
    // by the encoder are lost.
    void finish() { send(writer_.finishSound(input_)); }

private:
    // The list may be empty. If nothing was waiting, 3,616 frames fill three AAC frames and leave
    // 544 for the next call.
    void send(std::vector<MediaPacket> packets) {
        for (MediaPacket& packet : packets) {
            throwIfCancelled(cancel_);
            Engine::offerUntilTaken([&] { return writer_.tryAppend(input_, packet); }, activity_, cancel_);
        }
    }
    MovieWriter& writer_;
    int input_;
    Engine::PumpActivity& activity_;
    CancellationToken cancel_;
    std::vector<float> scratch_;
};

}  // namespace

static void writeMovieFile(const MovieJob& job, const StagedFile& file, const CancellationToken& cancel) {
    // The end of the last cut is the length that the mixdown fills and the final check expects.
    // There must be at least one shot.
    const MediaTime total = job.shots.back().end();
    // Built before the file is created, because the sources decide whether the writer gets a sound
    // input, and inputs are added before start().
    const std::vector<AudioSlice> slices = buildSoundtrack(job.shots, total, job.mix, cancel);
    throwIfCancelled(cancel);

    const double frameRate = 1 / job.shots.front().frameDuration.seconds();
    const Engine::VideoSettings settings =
        Engine::videoSettings(job.mp4, ColorTransfer::bt709, job.width, job.height, frameRate);
    // O_EXCL and O_NOFOLLOW make this fail if the name is taken, even by a link. The descriptor is
    // declared ahead of the writer that uses it, so it is closed after the writer is gone.
    const FileDescriptor fd(
        ::openat(file.folder, file.name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd) throw FileError::saving(errno, job.fileName);

    MovieLayout layout;
    layout.mp4 = job.mp4;
    layout.faststart = job.mp4;  // only a sharing copy is laid out for network use
    layout.movieTimescale = MediaTime::kDefaultTimescale;
    layout.fileName = job.fileName;
    MovieWriter writer(fd.get(), file.path, layout);
    writer.setCancellation(cancel);

    VideoEncoding encoding;
    encoding.codec = job.mp4 ? VideoCodec::h264 : VideoCodec::hevc;
    encoding.width = job.width;
    encoding.height = job.height;
    encoding.frameRate = settings.frameRate;
    encoding.timescale = MediaTime::kDefaultTimescale;
    encoding.bitRate = settings.bitRate;
    encoding.transfer = settings.transfer;
    encoding.preset = job.mp4 ? Engine::kH264Preset : Engine::kHEVCPreset;
    // Rounded down to whole frames: an interval of 2 seconds at 29.97 frames a second would give
    // 59.
    encoding.keyFrameInterval = job.mp4 ? int(std::floor(settings.keyFrameIntervalSeconds * settings.frameRate)) : 0;
    const std::optional<int> video = writer.addVideo(encoding);
    if (!video) throw Problem(TimelineExporter::encoderMessage(job.mp4));

    std::optional<int> sound;
    if (!slices.empty()) {
        if (job.mp4) {
            const Engine::AudioSettings& aac = Engine::audioSettings();
            sound = writer.addSoundEncoder({aac.sampleRate, aac.channels, aac.bitRate});
            if (!sound) throw Problem(TimelineExporter::kSoundEncoderMessage);
        } else {
            sound = writer.addSoundPCM24(kSoundRate, 2);
        }
    }
    throwIfCancelled(cancel);
    writer.start();

    // A cancel from outside reaches this child token, but a failed pass cancels the child alone.
    // `cancel` therefore still tells a user's cancel from an error.
    const CancellationToken passes = cancel.child();
    Engine::PumpActivity activity(job.clock ? *job.clock : Engine::PumpClock::system(), nullptr);
    Failures failures(passes);
    // Declared after the writer, activity and failures that the job refers to. If an exception
    // unwinds this function, the future from std::async is destroyed first and waits for the job.
    std::future<void> soundPass;
    if (sound) {
        soundPass = std::async(std::launch::async, [&, input = *sound] {
            failures.run([&] {
                try {
                    if (job.mp4) {
                        AACSink sink(writer, input, activity, passes);
                        mixdownSoundtrack(slices, total, sink, passes);
                        // The encoder's remaining packets must go out while the input is still
                        // open.
                        sink.finish();
                    } else {
                        PCMSink sink(writer, input, activity, passes);
                        mixdownSoundtrack(slices, total, sink, passes);
                    }
                } catch (...) {
                    // The input is closed on this way out too, before the error reaches Failures
                    // and cancels the picture pass.
                    writer.finishInput(input);
                    throw;
                }
                writer.finishInput(input);
            });
        });
    }
    // Wrapped like the sound pass, so a picture error cannot skip the wait for the sound thread
    // below.
    failures.run([&] {
        encodeVideo({writer, *video, job.width, job.height, job.plan, job.shots, job.library, job.progress, activity,
                     passes});
    });
    if (soundPass.valid()) soundPass.wait();
    // Tested before the stored failure, so a user's cancel wins over an error it may have caused.
    throwIfCancelled(cancel);
    if (const std::exception_ptr failure = failures.first()) std::rethrow_exception(failure);

    writer.finish();
    throwIfCancelled(cancel);
    // The data is forced to disk before the check and before the file can be moved to its final
    // name.
    if (::fsync(fd.get()) != 0) throw FileError::saving(errno, job.fileName);
    verifyTimelineMovie(file.path, {job.mp4, job.width, job.height, total.seconds(), sound.has_value()});
}

// Swaps the shared encoder's general sentence for the timeline's own; any other exception,
// Cancelled included, comes back as the same pointer. Rethrowing is how its type is found, so
// `failure` must not be null.
std::exception_ptr timelineWriteFailure(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const Problem& problem) {
        if (problem.message() == std::string(Engine::kEncodingIncompleteMessage))
            return std::make_exception_ptr(Problem(TimelineExporter::kIncompleteMessage));
    } catch (...) {
    }
    return failure;
}

void writeTimelineMovie(const MovieJob& job, const StagedFile& file, const CancellationToken& cancel) {
    try {
        writeMovieFile(job, file, cancel);
    } catch (...) {
        std::rethrow_exception(timelineWriteFailure(std::current_exception()));
    }
}

void verifyTimelineMovie(const std::string& path, const MovieExpectation& expected) {
    std::optional<MediaAsset> written;
    try {
        written = MediaAsset::open(Url::fromFilePath(path));
    } catch (const Problem&) {
        throw Problem(TimelineExporter::kMovieCheckMessage);
    }
    const MediaTrack* video = written->firstVideoTrack();
    const std::vector<const MediaTrack*> audio = written->tracks(MediaKind::audio);
    // The negated comparison also rejects a duration that is not a number. For an expected 10
    // seconds, 10.001 passes and 10.003 fails. The audio count is tested here too, so the early
    // return below already knows that a silent movie has no sound track.
    if (!video || video->codecTag != (expected.mp4 ? "avc1" : "hvc1") ||
        video->naturalSize.width != expected.width || video->naturalSize.height != expected.height ||
        !(std::abs(video->timeRange.duration.seconds() - expected.duration) < kTrackTolerance) ||
        audio.size() != (expected.sound ? 1u : 0u))
        throw Problem(TimelineExporter::kMovieCheckMessage);
    if (!expected.sound) return;
    const MediaTrack& sound = *audio.front();
    // The start is checked as well as the length, since a soundtrack of the right duration could
    // still be shifted against the picture.
    if (!(std::abs(sound.timeRange.start.seconds()) < kTrackTolerance) ||
        !(std::abs(sound.timeRange.duration.seconds() - expected.duration) < kTrackTolerance) ||
        sound.codec != (expected.mp4 ? "aac" : "pcm_s24le") || sound.channels != 2 || sound.sampleRate != kSoundRate)
        throw Problem(TimelineExporter::kSoundCheckMessage);
}

}  // namespace kelmo::timeline_export
