#include "delivery/MoviePumps.h"

#include "delivery/MovieExport.h"
#include "delivery/TemporalStream.h"
#include "engine/cubes/CubeApply.h"
#include "engine/develop/Develop.h"
#include "engine/sources/Sizing.h"
#include "platform/core/Problem.h"
#include "platform/dispatch/PoolJob.h"
#include "platform/dispatch/ThreadPool.h"
#include "platform/pixel/RenderContext.h"
#include "platform/media/AudioPacketReader.h"
#include "platform/media/FrameConversion.h"
#include "platform/media/FrameReader.h"
#include "platform/media/MediaImage.h"
#include "platform/media/SoundMix.h"
#include "platform/media/YCbCrConversion.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <optional>

namespace kelmo::Engine {

namespace {

// Appends every packet, waiting while the writer refuses; reports the video's progress.
void appendAll(std::vector<MediaPacket>& packets, MovieWriter& writer, int input, PumpActivity& activity,
               const CancellationToken& cancel, PumpProgress* progress, double duration) {
    for (MediaPacket& packet : packets) {
        const double shown = packet.presentationSeconds();
        offerUntilTaken([&] { return writer.tryAppend(input, packet); }, activity, cancel);
        if (progress) progress->sampleAt(shown, duration);
    }
    packets.clear();
}

// Runs `body`, finishing the input whatever happens.
template <typename Body>
auto finishingInput(MovieWriter& writer, int input, Body&& body) {
    try {
        if constexpr (std::is_void_v<decltype(body())>) {
            body();
            writer.finishInput(input);
        } else {
            auto result = body();
            writer.finishInput(input);
            return result;
        }
    } catch (...) {
        writer.finishInput(input);
        throw;
    }
}

// How long a decoded frame is shown: its own duration, or one frame of the clip.
MediaTime frameLength(const DecodedFrame& frame, double frameDuration) {
    return frame.duration().isNumeric() && frame.duration() > MediaTime::zero() ? frame.duration()
                                                                               : MediaTime::fromSeconds(frameDuration);
}

// The frames developed ahead of the encoder. They run below the encoder's own
// threads, so they only take the processors the encoder leaves idle; being a few
// frames ahead absorbs the moments it leaves none. At 4K one frame ahead left the
// encoder waiting for pictures; three kept it fed.
constexpr std::size_t kFramesAhead = 3;

// How long the pump waits for a frame developing in the idle class before it takes
// the frame to the background pool: at least this, or a few times the last frame's
// time, so a heavy grade is not taken for a starved one.
constexpr std::chrono::milliseconds kSpareGrace{100};
constexpr int kSpareGraceFrames = 3;
// After a frame was taken from the idle class, this many frames go straight to the
// background pool: the processors are busy with other work, and each frame would
// otherwise wait out the grace first.
constexpr int kSpareRestFrames = 8;

// Renders on the background pool, or on its twin in the idle class.
const pixel::RenderContext& backgroundContext() {
    static const pixel::RenderContext context(ThreadPool::background());
    return context;
}
const pixel::RenderContext& spareContext() {
    static const pixel::RenderContext context(ThreadPool::spare());
    return context;
}

// A frame of the road without temporal denoise, ready for the encoder.
struct Developed {
    VideoPicture picture;
    MediaTime time;
    MediaTime end;
    std::chrono::steady_clock::duration took{};  // from the job's start to its end
};

// The road without temporal denoise: each frame is converted, developed, rendered
// and turned into the encoder's Y′CbCr as a job on a pool while the pump encodes
// the frame before it and decodes the one after. A frame is shown until the next one
// starts, so it is started once the next has been read.
//
// While the encoder is fed (the oldest frame in flight, the next it takes, is done),
// the next frame goes to the idle-class pool: niceness alone still takes a quarter
// of any processor an encoder thread shares with it, and the kernel seldom wakes the
// encoder's threads onto a processor that runs a niced thread, so at 4K libx265
// waited five times as long for processors as alone. Otherwise, and for a frame whose
// idle-class worker gets no processor (another program keeps them all busy), the
// background pool at its niceness does the work, so the export keeps moving beside
// other busy programs.
template <typename NextFrame, typename Encode>
void pumpDeveloped(NextFrame& nextFrame, const MoviePlan& plan, const Grade& grade, const CubeLibrary& library,
                   const pixel::ColorSpace& colors, MovieWriter& writer, const CancellationToken& cancel,
                   Encode& encode, const MediaTime& holdUntil) {
    ConversionOptions conversion;
    conversion.width = int(std::lround(plan.video->naturalSize.width));
    conversion.height = int(std::lround(plan.video->naturalSize.height));
    if (!plan.transform.isIdentity()) conversion.orientation = plan.transform;
    const int displayWidth = int(std::lround(plan.displaySize.width));
    const int displayHeight = int(std::lround(plan.displaySize.height));
    // A camera conversion wants the clip's code values: frames keep them rather than
    // being decoded to light only to be encoded again.
    const bool coded = grade.camera.has_value();
    ConversionOptions codedConversion = conversion;
    codedConversion.codeValues = true;

    // What one job works in: the converted frame. One more than the jobs in flight,
    // so the job started next never writes into one still running; each is reused
    // from frame to frame (a 4K frame is 130 MB of floats) and made only when a frame
    // cannot be converted row by row as the develop reads it. A job holds its own, so
    // one given up never shares it with the next.
    struct Workspace {
        std::shared_ptr<FloatRGBABuffer> converted;
    };
    const auto makeBody = [&](DecodedFrame frame, MediaTime end, std::shared_ptr<Workspace> space,
                              CancellationToken token, const pixel::RenderContext& context) {
        return [&, frame = std::move(frame), end, space = std::move(space), token = std::move(token), on = &context] {
            const auto began = std::chrono::steady_clock::now();
            throwIfCancelled(token);
            // An upright frame at its own size is converted row by row as the develop
            // reads it; any other into the workspace first.
            std::optional<pixel::Image> picture;
            if (coded) picture = codedFrameImage(frame, conversion);
            if (!picture) {
                // The picture of two frames ago may still be held by whoever kept it.
                if (!space->converted || space->converted.use_count() > 1)
                    space->converted = std::make_shared<FloatRGBABuffer>();
                convertFrame(frame, *space->converted, coded ? codedConversion : conversion);
                if (coded) picture = codedPictureImage(space->converted);
                if (!picture) {
                    if (coded) convertFrame(frame, *space->converted, conversion);
                    picture = pictureImage(space->converted);
                }
            }
            if (picture->extent().width != displayWidth || picture->extent().height != displayHeight)
                throw Problem(kFrameSizeMessage);
            Developed done{writer.makePicture(), frame.time(), end};
            {
                const pixel::Image developed = develop(*picture, grade, library, {}, std::nullopt, frame.seconds());
                const pixel::Image sized = resizeImage(developed, plan.width, plan.height);
                renderToYCbCr(*on, sized, colors, done.picture, token);
            }
            throwIfCancelled(token);
            done.took = std::chrono::steady_clock::now() - began;
            return done;
        };
    };

    struct Flight {
        PoolJob<Developed> job;
        DecodedFrame frame;  // kept to develop again when the job is given up
        MediaTime end;
        CancellationToken token;
        bool spare = false;
    };
    std::vector<std::shared_ptr<Workspace>> spaces(kFramesAhead + 1);
    std::size_t nextSpace = 0;
    std::chrono::steady_clock::duration lastTook{};
    int restFromSpare = 0;  // frames still to start on the background pool
    // After the workspaces and the makers of the jobs, so the jobs are given up (and
    // waited for when running) before what they use goes.
    std::deque<PoolJob<Developed>> abandoned;
    std::deque<Flight> inFlight;
    const auto encodeFront = [&] {
        Flight& front = inFlight.front();
        Developed done;
        if (front.spare) {
            const auto patience = std::max<std::chrono::steady_clock::duration>(kSpareGrace, kSpareGraceFrames * lastTook);
            done = takeOrRedo(front.job, patience, front.token, abandoned, [&] {
                restFromSpare = kSpareRestFrames;
                return PoolJob<Developed>::start(ThreadPool::background(),
                                                 makeBody(front.frame, front.end, std::make_shared<Workspace>(),
                                                          cancel, backgroundContext()))
                    .get();
            });
        } else {
            done = front.job.get();
        }
        inFlight.pop_front();
        lastTook = done.took;
        encode(std::move(done.picture), done.time, done.end, true);
    };
    const auto start = [&](DecodedFrame frame, const MediaTime& end) {
        std::shared_ptr<Workspace>& space = spaces[nextSpace];
        nextSpace = (nextSpace + 1) % spaces.size();
        if (!space || space.use_count() > 1) space = std::make_shared<Workspace>();
        const bool fed =
            restFromSpare == 0 && (inFlight.empty() || inFlight.front().job.readyWithin(std::chrono::seconds(0)));
        if (restFromSpare > 0) --restFromSpare;
        Flight flight{{}, frame, end, cancel.child(), fed};
        flight.job = PoolJob<Developed>::start(fed ? ThreadPool::spare() : ThreadPool::background(),
                                               makeBody(std::move(frame), end, space, flight.token,
                                                        fed ? spareContext() : backgroundContext()));
        inFlight.push_back(std::move(flight));
        if (inFlight.size() > kFramesAhead) encodeFront();
    };

    std::optional<DecodedFrame> held;  // read, waiting for the next frame to give its end
    for (;;) {
        std::optional<DecodedFrame> next = nextFrame();
        if (held) {
            const MediaTime end =
                next ? next->time() : std::max(held->time() + frameLength(*held, plan.frameDuration), holdUntil);
            if (end > held->time()) start(std::move(*held), end);
        }
        if (!next) break;
        held = std::move(next);
    }
    while (!inFlight.empty()) encodeFront();
}

}  // namespace

VideoPumpResult pumpVideo(const MediaAsset& asset, const MoviePlan& plan, const Grade& grade,
                          const CubeLibrary& library, MovieWriter& writer, int input, PumpActivity& activity,
                          const std::function<void(double)>& report, const CancellationToken& cancel,
                          const std::function<void(const VideoPicture&)>& encoding) {
    return finishingInput(writer, input, [&] {
        MediaReadOptions read;
        read.cancellation = cancel;
        // The decoder's threads wake in bursts, a frame each; at the encoder's priority
        // or above they would preempt its row workers, and every row waiting on a
        // preempted one waits too. Like the develop they run below the encoder.
        read.decoderNiceness = ThreadPool::kBackgroundNiceness;
        FrameReader reader(asset, *plan.video, read);
        // A range that starts where the picture has already ended (only the sound runs
        // on there) shows the clip's last picture throughout: reading starts a frame
        // before the picture's end, and that frame is held to the range's end.
        MediaTimeRange reading = plan.range;
        MediaTime holdUntil = MediaTime::zero();
        if (plan.pictureEnd <= plan.range.start) {
            const MediaTime before = plan.pictureEnd - MediaTime::fromSeconds(plan.frameDuration);
            const MediaTime from = before > MediaTime::zero() ? before : MediaTime::zero();
            reading = {from, plan.range.end() - from};
            holdUntil = plan.range.end();
        }
        reader.startReading(reading);

        const pixel::ColorSpace& space =
            plan.video->codecTag == "avc1" ? pixel::ColorSpace::sRGB() : pixel::ColorSpace::rec709();
        const double rangeSeconds = plan.range.duration.seconds();
        const MediaTime rangeEnd = plan.range.end();
        PumpProgress progress(report);
        VideoPumpResult result;

        // The ticks of the movie's track at a source time.
        const auto ticks = [&](const MediaTime& time) {
            const MediaTime from = time < plan.range.start ? MediaTime::zero() : time - plan.range.start;
            return from.convertScale(plan.timescale).value();
        };
        // Encodes one finished picture shown from `time` until `end` (cut to the range)
        // and appends what the encoder gives back.
        const auto encode = [&](VideoPicture picture, const MediaTime& time, const MediaTime& end, bool reporting) {
            const std::int64_t pts = ticks(time), until = ticks(end < rangeEnd ? end : rangeEnd);
            if (until <= pts) return;
            if (encoding) encoding(picture);
            std::vector<MediaPacket> packets = writer.encodeVideo(std::move(picture), pts, until - pts);
            activity.taken();
            ++result.frames;
            appendAll(packets, writer, input, activity, cancel, reporting ? &progress : nullptr, rangeSeconds);
        };
        // The next decoded frame, noting how far the source was read.
        const auto nextFrame = [&]() -> std::optional<DecodedFrame> {
            throwIfCancelled(cancel);
            std::optional<DecodedFrame> next = reader.nextFrame();
            if (next) {
                const MediaTime end = next->time() + frameLength(*next, plan.frameDuration);
                result.readUntil = std::max(result.readUntil, (end < rangeEnd ? end : rangeEnd).seconds());
            }
            return next;
        };

        if (plan.temporal) {
            TemporalStream::Setup setup;
            setup.file.grade = grade;
            setup.library = &library;
            setup.expected = plan.displaySize;
            setup.transform = plan.transform;
            setup.width = plan.width;
            setup.height = plan.height;
            setup.frame = plan.frameDuration;
            setup.pool = [&writer] { return writer.makePicture(); };
            setup.transfer = space;
            TemporalStream stream(std::move(setup));
            for (;;) {
                std::optional<DecodedFrame> next = nextFrame();
                if (std::optional<StreamFrame> out = stream.push(next))
                    encode(std::move(out->picture), out->time, out->time + out->duration, true);
                if (!next) break;
            }
            if (std::optional<StreamFrame> last = stream.takePending())
                encode(std::move(last->picture), last->time, std::max(last->time + last->duration, holdUntil), false);
        } else {
            pumpDeveloped(nextFrame, plan, grade, library, space, writer, cancel, encode, holdUntil);
        }
        std::vector<MediaPacket> rest = writer.finishVideo();
        appendAll(rest, writer, input, activity, cancel, &progress, rangeSeconds);
        return result;
    });
}

void pumpSoundCopy(const MediaAsset& asset, const MediaTrack& track, const MoviePlan& plan, MovieWriter& writer,
                   int input, PumpActivity& activity, const CancellationToken& cancel) {
    finishingInput(writer, input, [&] {
        MediaReadOptions read;
        read.cancellation = cancel;
        AudioPacketReader reader(asset, track, read);
        reader.startReading(plan.trimmed ? plan.range : MediaTimeRange{});
        while (std::optional<MediaPacket> packet = reader.nextPacket()) {
            throwIfCancelled(cancel);
            offerUntilTaken([&] { return writer.tryAppend(input, *packet); }, activity, cancel);
        }
    });
}

void pumpSoundMix(const MediaAsset& asset, const std::vector<const MediaTrack*>& tracks, const MoviePlan& plan,
                  MovieWriter& writer, int input, PumpActivity& activity, const CancellationToken& cancel) {
    finishingInput(writer, input, [&] {
        MediaReadOptions read;
        read.cancellation = cancel;
        SoundMix mix(asset, tracks, plan.range, 1.0f / float(tracks.size()), read);
        while (std::optional<std::vector<float>> block = mix.nextBlock()) {
            throwIfCancelled(cancel);
            std::vector<MediaPacket> packets = writer.encodeSound(input, block->data(), block->size() / 2);
            appendAll(packets, writer, input, activity, cancel, nullptr, 0);
        }
        std::vector<MediaPacket> rest = writer.finishSound(input);
        appendAll(rest, writer, input, activity, cancel, nullptr, 0);
    });
}

}  // namespace kelmo::Engine
