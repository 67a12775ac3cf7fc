#include "delivery/MoviePumps.h"

#include "delivery/MovieExport.h"
#include "engine/cubes/CubeApply.h"
#include "engine/develop/Develop.h"
#include "engine/sources/Sizing.h"
#include "platform/core/Problem.h"
#include "platform/media/AudioPacketReader.h"
#include "platform/media/FrameConversion.h"
#include "platform/media/FrameReader.h"
#include "platform/media/MediaImage.h"
#include "platform/media/SoundMix.h"
#include "platform/media/YCbCrConversion.h"
#include "platform/pixel/Bitmap.h"

#include <cmath>
#include <deque>
#include <future>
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

struct WindowFrame {
    DecodedFrame decoded;
    pixel::Image image;
};

}  // namespace

VideoPumpResult pumpVideo(const MediaAsset& asset, const MoviePlan& plan, const Grade& grade,
                          const CubeLibrary& library, MovieWriter& writer, int input, PumpActivity& activity,
                          const std::function<void(double)>& report, const CancellationToken& cancel) {
    return finishingInput(writer, input, [&] {
        MediaReadOptions read;
        read.cancellation = cancel;
        FrameReader reader(asset, *plan.video, read);
        reader.startReading(plan.range);

        ConversionOptions conversion;
        conversion.width = int(std::lround(plan.video->naturalSize.width));
        conversion.height = int(std::lround(plan.video->naturalSize.height));
        if (!plan.transform.isIdentity()) conversion.orientation = plan.transform;
        const int displayWidth = int(std::lround(plan.displaySize.width));
        const int displayHeight = int(std::lround(plan.displaySize.height));
        const pixel::ColorSpace& space =
            plan.video->codecTag == "avc1" ? pixel::ColorSpace::sRGB() : pixel::ColorSpace::rec709();
        const double rangeSeconds = plan.range.duration.seconds();
        const MediaTime rangeEnd = plan.range.end();
        PumpProgress progress(report);
        VideoPumpResult result;

        const auto load = [&](DecodedFrame decoded) {
            auto picture = std::make_shared<FloatRGBABuffer>(convertFrame(decoded, conversion));
            if (picture->width() != displayWidth || picture->height() != displayHeight)
                throw Problem(kFrameSizeMessage);
            return WindowFrame{std::move(decoded), pictureImage(std::move(picture))};
        };
        // The ticks of the movie's track at a source time.
        const auto ticks = [&](const MediaTime& time) {
            const MediaTime from = time < plan.range.start ? MediaTime::zero() : time - plan.range.start;
            return from.convertScale(plan.timescale).value();
        };
        // Each frame is developed, rendered and converted on its own thread while the
        // frame before it goes into the encoder, so the grading overlaps the encoding.
        struct Prepared {
            VideoPicture picture;
            std::int64_t pts = 0;
            std::int64_t duration = 0;
        };
        pixel::Bitmap rendered[2] = {pixel::Bitmap(plan.width, plan.height, pixel::PixelFormat::RGBA16),
                                     pixel::Bitmap(plan.width, plan.height, pixel::PixelFormat::RGBA16)};
        std::size_t nextBitmap = 0;
        std::future<std::optional<Prepared>> inFlight;
        const auto submitInFlight = [&] {
            if (!inFlight.valid()) return;
            std::optional<Prepared> prepared = inFlight.get();
            if (!prepared) return;
            std::vector<MediaPacket> packets =
                writer.encodeVideo(std::move(prepared->picture), prepared->pts, prepared->duration);
            activity.taken();
            ++result.frames;
            appendAll(packets, writer, input, activity, cancel, &progress, rangeSeconds);
        };
        const auto encode = [&](const WindowFrame& frame, const WindowFrame* before, const WindowFrame* after,
                                const MediaTime& end) {
            const std::int64_t pts = ticks(frame.decoded.time()), until = ticks(end);
            if (until <= pts) return;
            std::vector<pixel::Image> neighbours;
            if (plan.temporal) {
                if (before) neighbours.push_back(before->image);
                if (after) neighbours.push_back(after->image);
            }
            pixel::Bitmap& into = rendered[nextBitmap];
            nextBitmap ^= 1;
            auto job = std::async(std::launch::async, [&, image = frame.image, neighbours = std::move(neighbours),
                                                       seconds = frame.decoded.seconds(), pts, until]() {
                if (cancel.isCancelled()) throw Cancelled{};
                const pixel::Image developed = develop(image, grade, library, neighbours, std::nullopt, seconds);
                const pixel::Image sized = resizeImage(developed, plan.width, plan.height);
                rasterContext().render(sized, pixel::Rect{0, 0, double(plan.width), double(plan.height)}, into.data(),
                                       into.rowBytes(), pixel::PixelFormat::RGBA16, space);
                if (cancel.isCancelled()) throw Cancelled{};
                Prepared prepared{writer.makePicture(), pts, until - pts};
                convertToYCbCr(reinterpret_cast<const std::uint16_t*>(into.data()), into.rowBytes(), prepared.picture);
                return std::optional<Prepared>(std::move(prepared));
            });
            submitInFlight();
            inFlight = std::move(job);
        };

        // A window of three frames: the one encoded, the one before it and the one
        // after, which also gives the encoded frame its end.
        std::deque<WindowFrame> window;
        std::size_t current = 0;  // index in `window` of the next frame to encode
        for (;;) {
            if (cancel.isCancelled()) throw Cancelled{};
            std::optional<DecodedFrame> next = reader.nextFrame();
            if (!next) break;
            const MediaTime end = next->time() + (next->duration().isNumeric() && next->duration() > MediaTime::zero()
                                                      ? next->duration()
                                                      : MediaTime::fromSeconds(plan.frameDuration));
            result.readUntil = std::max(result.readUntil, (end < rangeEnd ? end : rangeEnd).seconds());
            window.push_back(load(std::move(*next)));
            if (window.size() - current < 2) continue;
            const WindowFrame* before = current > 0 ? &window[current - 1] : nullptr;
            const MediaTime frameEnd = window[current + 1].decoded.time() < rangeEnd ? window[current + 1].decoded.time()
                                                                                     : rangeEnd;
            encode(window[current], before, &window[current + 1], frameEnd);
            ++current;
            if (current > 1) {
                window.pop_front();
                --current;
            }
        }
        if (current < window.size()) {
            const WindowFrame& last = window[current];
            const MediaTime lastEnd = MediaTime::fromSeconds(result.readUntil);
            encode(last, current > 0 ? &window[current - 1] : nullptr, nullptr, lastEnd < rangeEnd ? lastEnd : rangeEnd);
        }
        submitInFlight();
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
            if (cancel.isCancelled()) throw Cancelled{};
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
            if (cancel.isCancelled()) throw Cancelled{};
            std::vector<MediaPacket> packets = writer.encodeSound(input, block->data(), block->size() / 2);
            appendAll(packets, writer, input, activity, cancel, nullptr, 0);
        }
        std::vector<MediaPacket> rest = writer.finishSound(input);
        appendAll(rest, writer, input, activity, cancel, nullptr, 0);
    });
}

}  // namespace kelmo::Engine
