/*
 * Renders the mix block by block: `nextBlock` zeroes a buffer, lets `addTrack` add each track into
 * it and then moves `position_` on. For a track, `addTrack` opens the pieces that begin before the
 * block ends, decodes until `pending` reaches far enough, and adds the samples under their gains.
 * Positions come in three scales: timeline ticks, timeline samples and the reader's samples of the
 * file, with `first` and `sourceStart` linking the last two. Blocks run strictly forward, since
 * dropped samples and closed pieces are not gone back to.
 */
#include "platform/media/AudioMixRenderer.h"

#include "platform/core/Problem.h"
#include "platform/media/MediaErrors.h"
#include "platform/media/MediaFile.h"

#include <algorithm>
#include <cmath>

namespace kelmo {

namespace {

constexpr std::int64_t kTicksPerSecond = AudioComposition::kTicksPerSecond;
constexpr double kTicksPerSample = double(kTicksPerSecond) / AudioReader::kSampleRate;  // 12.5

// numerator ÷ denominator rounded half away from zero.
std::int64_t roundedDivide(std::int64_t numerator, std::int64_t denominator) {
    const std::int64_t half = denominator / 2;
    return numerator >= 0 ? (numerator + half) / denominator : -((-numerator + half) / denominator);
}

}  // namespace

// One piece being read: its reader and the decoded samples not yet placed.
struct AudioMixRenderer::Active {
    std::size_t piece = 0;
    std::int64_t first = 0;  // timeline sample of the piece's first sample
    std::int64_t last = 0;   // timeline sample after its last
    std::int64_t sourceStart = 0;  // the reader's sample that lands on `first`
    std::unique_ptr<AudioReader> reader;
    std::vector<float> pending;  // interleaved, the first at pendingStart (reader samples)
    std::int64_t pendingStart = 0;
    bool ended = false;
};

std::int64_t AudioMixRenderer::sampleOfTick(std::int64_t tick) {
    // Tick 6 gives (12 + 12) / 25 = 0, tick 7 gives (14 + 12) / 25 = 1, and tick -7 gives -1.
    return roundedDivide(tick * 2, 25);  // 48,000 ÷ 600,000 = 2 ÷ 25
}

AudioMixRenderer::AudioMixRenderer(AudioComposition composition, AudioMixRamps ramps, std::int64_t start,
                                   std::int64_t end, const MediaReadOptions& options)
    : composition_(std::move(composition)),
      ramps_(std::move(ramps)),
      position_(sampleOfTick(start)),
      end_(sampleOfTick(end)),
      options_(options),
      token_(options.cancellation.child()),
      tracks_(composition_.tracks.size()) {
    // Hands the renderer's own token, the one `cancel` sets, to the files and readers opened
    // later.
    options_.cancellation = token_;
    // Pieces that end before the range never open.
    for (std::size_t t = 0; t < composition_.tracks.size(); ++t) {
        const auto& pieces = composition_.tracks[t].pieces;
        // Relies on the pieces being in time order: the first one that reaches past `position_`
        // ends the loop.
        std::size_t& next = tracks_[t].next;
        while (next < pieces.size() &&
               sampleOfTick(pieces[next].at + pieces[next].source.duration.convertScale(kTicksPerSecond).value()) <=
                   position_)
            ++next;
    }
}

// Defined here because `tracks_` holds unique pointers to `Active`, which is incomplete in the
// header.
AudioMixRenderer::~AudioMixRenderer() = default;

void AudioMixRenderer::setRamps(AudioMixRamps ramps, std::int64_t transitionFrames) {
    if (transitionFrames > 0) {
        // The old ramps must be moved out before they are replaced below. The transition begins at
        // the next sample to be rendered.
        previous_ = std::move(ramps_);
        fadeStart_ = position_;
        fadeEnd_ = position_ + transitionFrames;
    } else {
        previous_ = {};
        fadeStart_ = fadeEnd_ = 0;
    }
    ramps_ = std::move(ramps);
}

void AudioMixRenderer::shareAssets(const std::map<std::string, MediaAsset>& assets) {
    // A path already held keeps its asset. The keys must be what `Url::path` gives, as `assetFor`
    // looks files up by that.
    for (const auto& [path, asset] : assets) assets_.emplace(path, asset);
}

void AudioMixRenderer::cancel() { token_.cancel(); }

// Opens a file when a piece first needs it and keeps it for later pieces of the same file. The
// reference stays good while more files are added, because a map does not move its entries.
const MediaAsset& AudioMixRenderer::assetFor(const Url& url) {
    const std::string key = url.path();
    auto found = assets_.find(key);
    if (found == assets_.end()) found = assets_.emplace(key, MediaAsset::openSound(url, options_)).first;
    return found->second;
}

// Adds to `out` rather than overwriting it, so the caller must zero it before the first track.
void AudioMixRenderer::addTrack(std::size_t index, std::int64_t from, std::int64_t to, float* out) {
    const auto& pieces = composition_.tracks[index].pieces;
    TrackState& state = tracks_[index];
    // Open the pieces that begin before the block ends.
    while (state.next < pieces.size()) {
        const AudioPiece& piece = pieces[state.next];
        const std::int64_t first = sampleOfTick(piece.at);
        // Later pieces begin no earlier than this one, so the search can stop here.
        if (first >= to) break;
        const MediaAsset& asset = assetFor(piece.file);
        const auto& all = asset.tracks();
        const auto track = std::find_if(all.begin(), all.end(), [&](const MediaTrack& t) { return t.index == piece.trackIndex; });
        if (track == all.end()) throw Problem(asset.file()->unreadable());
        auto active = std::make_unique<Active>();
        active->piece = state.next;
        active->first = first;
        const std::int64_t sourceFirst = sampleOfTick(piece.source.start.convertScale(kTicksPerSecond).value());
        const std::int64_t sourceLast = sampleOfTick(piece.source.end().convertScale(kTicksPerSecond).value());
        // The length is taken between the two rounded ends, as the reader cuts its range there
        // too. Source ticks 6 to 19 round to samples 0 and 2, so two samples, while the duration
        // of 13 ticks alone would round to one.
        active->last = first + (sourceLast - sourceFirst);
        active->sourceStart = sourceFirst;
        active->reader = std::make_unique<AudioReader>(asset, *track, options_);
        active->reader->startReading(piece.source);
        active->pendingStart = sourceFirst;
        state.active.push_back(std::move(active));
        ++state.next;
    }

    const std::vector<GainRamp>* ramps = index < ramps_.tracks.size() ? &ramps_.tracks[index] : nullptr;
    for (auto& activePtr : state.active) {
        Active& a = *activePtr;
        const std::int64_t begin = std::max(from, a.first);
        const std::int64_t stop = std::min(to, a.last);
        if (begin >= stop) continue;
        // Reader samples needed: those landing on [begin, stop).
        const std::int64_t needFrom = a.sourceStart + (begin - a.first);
        const std::int64_t needTo = a.sourceStart + (stop - a.first);
        // Drop what lies before the block (a range start inside a block, say).
        if (a.pendingStart < needFrom) {
            // Drops no more than is held; sizes are halved because each frame is two floats.
            const std::int64_t drop = std::min<std::int64_t>(needFrom - a.pendingStart, std::int64_t(a.pending.size() / 2));
            a.pending.erase(a.pending.begin(), a.pending.begin() + drop * 2);
            a.pendingStart += drop;
        }
        // Decoded blocks need not line up with rendered ones: what reaches past `needTo` stays in
        // `pending` for the next call. `ended` keeps a finished reader from being asked again.
        while (!a.ended && a.pendingStart + std::int64_t(a.pending.size() / 2) < needTo) {
            std::optional<AudioBlock> block = a.reader->nextBlock();
            if (!block) {
                a.ended = true;
                break;
            }
            decoded_ += std::int64_t(block->frameCount());
            const std::int64_t pendingEnd = a.pendingStart + std::int64_t(a.pending.size() / 2);
            if (a.pending.empty()) {
                // Takes over the block's own position, even when it lies later than expected:
                // placing starts at `pendingStart`, and the output before it stays zero.
                a.pendingStart = block->start;
                a.pending = std::move(block->samples);
            } else {
                // A gap in the decoded sound is silence; an overlap keeps what came first.
                if (block->start > pendingEnd) a.pending.resize(a.pending.size() + std::size_t(block->start - pendingEnd) * 2, 0.0f);
                // With `pendingEnd` at 1,000, a block starting at 990 loses its first 10 frames.
                // One that ends by 1,000 adds nothing.
                const std::int64_t skip = std::max<std::int64_t>(0, pendingEnd - block->start);
                if (skip < std::int64_t(block->frameCount()))
                    a.pending.insert(a.pending.end(), block->samples.begin() + skip * 2, block->samples.end());
            }
            // Dropping inside the loop too keeps `pending` small while the reader is still giving
            // sound from before the block.
            if (a.pendingStart < needFrom) {
                const std::int64_t drop = std::min<std::int64_t>(needFrom - a.pendingStart, std::int64_t(a.pending.size() / 2));
                a.pending.erase(a.pending.begin(), a.pending.begin() + drop * 2);
                a.pendingStart += drop;
            }
        }
        // Place the samples with their gains. Where the decoder gave nothing, silence.
        const std::int64_t have = a.pendingStart + std::int64_t(a.pending.size() / 2);
        const std::int64_t placeFrom = std::max(needFrom, a.pendingStart);
        const std::int64_t placeTo = std::min(needTo, have);
        std::int64_t s = placeFrom;
        while (s < placeTo) {
            const std::int64_t outSample = a.first + (s - a.sourceStart);
            // The run of samples under one ramp (or after the last one).
            double g0 = 1, step = 0;
            // Each run has one start gain and one step, so the ramps are searched once a run and
            // not once a sample. The run is cut wherever another ramp or a held gain takes over.
            std::int64_t runEnd = placeTo;
            if (ramps && !ramps->empty()) {
                const double tick = double(outSample) * kTicksPerSample;
                auto it = std::upper_bound(ramps->begin(), ramps->end(), tick,
                                           [](double t, const GainRamp& r) { return t < double(r.start); });
                if (it == ramps->begin()) {
                    // Before the first ramp: gain 1 up to where it starts.
                    const auto startSample = std::int64_t(std::ceil(double(it->start) / kTicksPerSample));
                    // Rounding up finds the first sample at or after the ramp's start: tick 30 is
                    // 2.4 samples, so the ramp begins at sample 3. At least one sample is taken,
                    // or the loop would not move on.
                    runEnd = std::min(runEnd, s + std::max<std::int64_t>(1, startSample - outSample));
                } else {
                    const GainRamp& r = *(it - 1);
                    // A ramp of no length acts as a step to its end gain; testing for it here also
                    // keeps the division by `span` from meeting zero.
                    if (tick >= double(r.end) || r.end <= r.start) {
                        g0 = r.to;
                    } else {
                        const double span = double(r.end - r.start);
                        g0 = double(r.from) + (double(r.to) - double(r.from)) * (tick - double(r.start)) / span;
                        // A ramp from 1 to 0 over 1,250 ticks covers 100 samples, so each step is
                        // -0.01.
                        step = (double(r.to) - double(r.from)) * kTicksPerSample / span;
                        const auto endSample = std::int64_t(std::ceil(double(r.end) / kTicksPerSample));
                        runEnd = std::min(runEnd, s + std::max<std::int64_t>(1, endSample - outSample));
                    }
                    // The next ramp may start before this one ends, and then takes over at its
                    // start, as in `gainAt`.
                    if (it != ramps->end()) {
                        const auto nextSample = std::int64_t(std::ceil(double(it->start) / kTicksPerSample));
                        runEnd = std::min(runEnd, s + std::max<std::int64_t>(1, nextSample - outSample));
                    }
                }
            }
            const float* in = a.pending.data() + (s - a.pendingStart) * 2;
            float* o = out + (outSample - from) * 2;
            const std::int64_t n = runEnd - s;
            // Counts the run's samples still in the transition. If it ends at 5,000, a run of
            // 1,000 from 4,800 has 200 blended samples, and the second loop does the other 800.
            const std::int64_t fading = std::clamp<std::int64_t>(fadeEnd_ - outSample, 0, n);
            const std::vector<GainRamp>* before = index < previous_.tracks.size() ? &previous_.tracks[index] : nullptr;
            for (std::int64_t k = 0; k < fading; ++k) {
                // Within a transition: from the old ramps' gain to the new ones'.
                const std::int64_t at = outSample + k;
                // The added 1 makes the last sample reach the new gain exactly: over 480 frames
                // the weight goes from 1/480 to 480/480.
                const double w = double(at - fadeStart_ + 1) / double(fadeEnd_ - fadeStart_);
                // Looked up for each sample, because the run was cut at the new ramps' borders and
                // may cross several old ones.
                const double old = before ? gainAt(*before, double(at) * kTicksPerSample) : 1.0;
                const auto g = float(old + (g0 + step * double(k) - old) * std::clamp(w, 0.0, 1.0));
                o[2 * k] += g * in[2 * k];
                o[2 * k + 1] += g * in[2 * k + 1];
            }
            for (std::int64_t k = fading; k < n; ++k) {
                const auto g = float(g0 + step * double(k));
                o[2 * k] += g * in[2 * k];
                o[2 * k + 1] += g * in[2 * k + 1];
            }
            s = runEnd;
        }
    }
    // Close the pieces that are done.
    std::erase_if(state.active, [&](const std::unique_ptr<Active>& a) { return a->last <= to; });
}

std::optional<std::int64_t> AudioMixRenderer::nextBlock(std::vector<float>& samples) {
    // Checked before the end of the range, so a cancelled renderer throws even when nothing is
    // left.
    throwIfCancelled(token_);
    if (position_ >= end_) return std::nullopt;
    const std::int64_t from = position_;
    // The last block may be shorter: 10,000 samples come as 4,800, 4,800 and 400.
    const std::int64_t to = std::min(end_, from + kBlockFrames);
    samples.assign(std::size_t(to - from) * 2, 0.0f);
    for (std::size_t t = 0; t < composition_.tracks.size(); ++t) addTrack(t, from, to, samples.data());
    // Moved only after all tracks are mixed, since `setRamps` takes this as the start of its
    // transition.
    position_ = to;
    return from;
}

std::optional<AudioBlock> AudioMixRenderer::nextBlock() {
    AudioBlock block;
    const std::optional<std::int64_t> start = nextBlock(block.samples);
    if (!start) return std::nullopt;
    block.start = *start;
    return block;
}

}  // namespace kelmo
