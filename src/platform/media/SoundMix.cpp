/*
 * Mixes by pulling: each nextBlock() call has fill() decode every track up to the end of the
 * wanted block, adds the overlapping samples, then trims what was used. Positions are sample
 * frames counted from the range's start, and a track's buffer covers start to end() without holes.
 * That lets tracks deliver blocks of differing sizes and times.
 */
#include "platform/media/SoundMix.h"

#include <algorithm>
#include <cmath>

namespace kelmo {

SoundMix::SoundMix(const MediaAsset& asset, const std::vector<const MediaTrack*>& tracks, const MediaTimeRange& range,
                   float gain, const MediaReadOptions& options)
    : gain_(gain) {
    // Both ends are rounded to whole frames: at 48 kHz a start of 1.5 s gives an origin of 72000.
    origin_ = std::llround(range.start.seconds() * AudioReader::kSampleRate);
    total_ = std::max<std::int64_t>(0, std::llround(range.duration.seconds() * AudioReader::kSampleRate));
    for (const MediaTrack* track : tracks) {
        Track t;
        t.reader = std::make_unique<AudioReader>(asset, *track, options);
        t.reader->startReading(range);
        tracks_.push_back(std::move(t));
    }
}

SoundMix::~SoundMix() = default;

void SoundMix::cancel() {
    for (Track& t : tracks_) t.reader->cancel();
}

// Reads until the track holds samples up to `until` or has ended; gaps become silence.
void SoundMix::fill(Track& t, std::int64_t until) {
    while (!t.ended && t.end() < until) {
        std::optional<AudioBlock> block = t.reader->nextBlock();
        if (!block) {
            t.ended = true;
            break;
        }
        std::int64_t at = block->start - origin_;
        std::size_t skip = 0;  // frames of the block already covered
        if (at > t.end()) {
            // An empty buffer can simply begin later; one with samples needs zeros in between to
            // stay continuous.
            if (t.samples.empty())
                t.start = at;
            else
                t.samples.resize(t.samples.size() + std::size_t(at - t.end()) * 2, 0.0f);
        } else if (at < t.end()) {
            // Drops the overlap: with end() at 1024 and a block at 1000, 24 frames are skipped. A
            // block lying wholly before end() adds nothing.
            skip = std::size_t(std::min<std::int64_t>(t.end() - at, std::int64_t(block->frameCount())));
        }
        t.samples.insert(t.samples.end(), block->samples.begin() + std::ptrdiff_t(skip * 2), block->samples.end());
    }
}

std::optional<std::vector<float>> SoundMix::nextBlock() {
    if (position_ >= total_) return std::nullopt;
    // The last block may be shorter: 10000 frames come out as 4096, 4096 and 1808.
    const std::int64_t count = std::min(kBlockFrames, total_ - position_);
    const std::int64_t until = position_ + count;
    bool any = false;
    for (Track& t : tracks_) {
        fill(t, until);
        // An ended track still counts while it has samples past the position.
        if (!t.ended || t.end() > position_) any = true;
    }
    if (!any) return std::nullopt;
    std::vector<float> out(std::size_t(count) * 2, 0.0f);
    for (Track& t : tracks_) {
        // A track starting after this block gives from > to and adds nothing.
        const std::int64_t from = std::max(position_, t.start), to = std::min(until, t.end());
        for (std::int64_t f = from; f < to; ++f) {
            const std::size_t o = std::size_t(f - position_) * 2, i = std::size_t(f - t.start) * 2;
            out[o] += gain_ * t.samples[i];
            out[o + 1] += gain_ * t.samples[i + 1];
        }
        // Keep only what later blocks still need.
        if (t.end() <= until) {
            t.samples.clear();
            t.start = until;
        } else if (t.start < until) {
            t.samples.erase(t.samples.begin(), t.samples.begin() + std::ptrdiff_t(until - t.start) * 2);
            t.start = until;
        }
    }
    position_ = until;
    return out;
}

}  // namespace kelmo
