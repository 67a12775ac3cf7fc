/*
 * Builds the pictures and the waveform of a cut cell. For posters, the cell's width gives a number
 * of equal segments, and `loadPosters` reads, grades and renders one frame near the middle of
 * each, in order. For sound, `readPeaks` opens the clip and feeds its blocks to `peaksOf`, which
 * folds them into a fixed number of bins. Cancellation differs between the two: posters already
 * made are kept, while peaks are dropped whole.
 */
#include "timeline/strip/ClipArtwork.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/develop/Develop.h"
#include "platform/media/ClipPictures.h"
#include "platform/media/MediaAsset.h"
#include "platform/pixel/RenderContext.h"
#include "timeline/model/TimelineDraft.h"

namespace kelmo::ClipArtwork {
namespace {

constexpr std::int32_t kTimescale = 60000;

}  // namespace

int posterCount(double cellWidth) {
    // A width of 200 gives ceil(2.22) = 3 posters, and 1500 gives 17, cut to 16. A width of 0
    // still gives 1, so a count from here can be divided by.
    return int(std::clamp(std::ceil(cellWidth / kPosterSpacing), 1.0, double(kMaximumPosters)));
}

double posterTolerance(double length, int count) {
    // A 2 s cut with 4 posters allows 2 / 4 * 0.5 = 0.25 s, which keeps a poster inside its own
    // segment. A 10 s cut would allow 1.25 s and is held to 0.35 s.
    return std::min(length / count * 0.5, kMaximumTolerance);
}

double posterTime(const TimelineCut& cut, int i, int count) {
    // For a cut from 10 to 18 s with 4 posters the times are 11, 13, 15 and 17 s.
    return cut.start + (i + 0.5) * (cut.end - cut.start) / count;
}

TimelineArtworkEntry loadPosters(const TimelineCut& cut, const TimelineMedia& media,
                                 const Engine::CubeLibrary& library, int count, const CancellationToken& token,
                                 const std::function<void(const pixel::Bitmap&)>& first) {
    TimelineArtworkEntry entry;
    if (token.isCancelled()) return entry;
    MediaReadOptions options;
    options.cancellation = token;
    // Optionals, so that both can be constructed inside the try below and still be there for the
    // loop after it.
    std::optional<MediaAsset> asset;
    std::optional<ClipPictureReader> reader;
    try {
        asset = MediaAsset::open(cut.source, options);
        const MediaTrack* video = asset->firstVideoTrack();
        if (!video) return entry;
        reader.emplace(*asset, *video, kPosterEdge, options);
    } catch (...) {
        return entry;  // a missing or unreadable clip: grey cells, tried again next time
    }
    const MediaTime tolerance = MediaTime::fromSeconds(posterTolerance(cut.end - cut.start, count), kTimescale);
    for (int i = 0; i < count; ++i) {
        if (token.isCancelled()) return entry;
        ClipPicture picture;
        try {
            picture = reader->pictureAt(MediaTime::fromSeconds(posterTime(cut, i, count), kTimescale), tolerance,
                                        tolerance);
        } catch (const Cancelled&) {
            // Cancellation ends the whole load, whereas another failure costs one poster and
            // leaves its index out of the map.
            return entry;
        } catch (...) {
            continue;
        }
        if (token.isCancelled()) return entry;
        // The frame may lie off the requested time by up to the tolerance, so the grade is taken
        // at the frame's own time. The requested time stands in when that is not finite.
        const double actual = std::isfinite(picture.seconds) ? picture.seconds : posterTime(cut, i, count);
        pixel::Bitmap poster;
        auto render = [&](const pixel::Image& image) {
            const pixel::Rect extent = image.extent();
            // An empty or infinite extent has no bitmap to render into; returning false lets the
            // caller try the ungraded picture.
            if (extent.isEmpty() || extent.isInfinite()) return false;
            poster = pixel::RenderContext::shared().render(image, extent, pixel::PixelFormat::RGBA8,
                                                           pixel::ColorSpace::sRGB());
            return !poster.empty();
        };
        try {
            const pixel::Image developed =
                Engine::develop(picture.image, media.frame.grade, library, {}, std::nullopt, actual);
            if (!render(developed)) render(picture.image);
        } catch (const Cancelled&) {
            return entry;
        } catch (...) {
            try {
                render(picture.image);  // the ungraded frame rather than none
            } catch (...) {
            }
        }
        if (token.isCancelled()) return entry;
        if (poster.empty()) continue;
        // Must run before the poster is moved into the map. If the poster at index 0 could not be
        // made, `first` is not called for a later one.
        if (i == 0 && first) first(poster);
        entry.images.emplace(i, std::move(poster));
    }
    return entry;
}

std::vector<float> peaksOf(const BlockSource& next, double start, double end, const CancellationToken& token) {
    // Bins that no sample reaches stay 0, so silence gives a full vector of zeros, distinct from
    // the empty vector that stands for failure.
    std::vector<float> peaks(kPeakCount, 0.0f);
    const double length = end - start;
    try {
        while (!token.isCancelled()) {
            std::optional<AudioBlock> block = next();
            if (!block) break;
            const double rel = block->seconds() - start;
            const double d = double(block->frameCount()) / AudioReader::kSampleRate;
            const std::size_t n = block->samples.size() * sizeof(float);
            // The size test also keeps the division by `n` below from dividing by zero.
            if (!std::isfinite(rel) || !std::isfinite(d) || n == 0) continue;
            const auto* bytes = reinterpret_cast<const unsigned char*>(block->samples.data());
            // The stride is odd, so successive picks from interleaved stereo alternate between
            // left and right.
            constexpr std::size_t step = kPeakStride * sizeof(float);
            for (std::size_t o = 0; o + 3 < n; o += step) {
                // The byte offset's share of the block, times its duration, gives the sample's
                // time. In a 10 s range, halfway through a 1 s block that starts at 5 s, this is
                // 5.5 / 10 * 640 = bin 352. `length` must be above zero, which `readPeaks` checks
                // beforehand.
                const double where = (rel + double(o) * d / double(n)) / length * kPeakCount;
                // Samples a little outside the range count towards the first or last bin, and the
                // clamp keeps the index within the vector.
                const auto bin = std::size_t(std::clamp(where, 0.0, double(kPeakCount - 1)));
                float sample;
                std::memcpy(&sample, bytes + o, sizeof sample);
                const float v = std::abs(sample);
                if (std::isfinite(v)) peaks[bin] = std::max(peaks[bin], v);
            }
        }
    } catch (...) {
        return {};  // a read that failed part way: no waveform rather than half of one
    }
    // Cancellation also ends the loop normally, with the bins only partly filled.
    if (token.isCancelled()) return {};
    return peaks;
}

std::vector<float> readPeaks(const TimelineCut& cut, const CancellationToken& token) {
    if (token.isCancelled() || !(cut.end > cut.start)) return {};
    MediaReadOptions options;
    options.cancellation = token;
    try {
        const MediaAsset asset = MediaAsset::openSound(cut.source, options);
        const std::vector<const MediaTrack*> tracks = asset.tracks(MediaKind::audio);
        if (tracks.empty()) return {};
        AudioReader reader(asset, *tracks.front(), options);
        if (token.isCancelled()) return {};
        // The range takes a start and a duration, not a start and an end.
        reader.startReading(MediaTimeRange{MediaTime::fromSeconds(cut.start), MediaTime::fromSeconds(cut.end - cut.start)});
        return peaksOf([&reader] { return reader.nextBlock(); }, cut.start, cut.end, token);
    } catch (...) {
        return {};
    }
}

}  // namespace kelmo::ClipArtwork
