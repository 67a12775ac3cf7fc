// The onset detector: two one-pole low-passes split each channel into three bands,
// each 10 ms block's band RMS is compared against an adaptive reference, and the
// positive excess above a loudness-following threshold makes a candidate; a pruning
// pass and a histogram of intervals follow.
#include "timeline/model/AudioAnalysis.h"

#include <algorithm>
#include <cmath>

namespace kelmo {
namespace {

// Each factor is 1 - exp(-2π · f / 48000): 180 Hz gives 0.02329 and 2,400 Hz gives 0.2696. Both
// hold only at kSampleRate, so another rate needs new values.
constexpr float kLowCoefficient = 0.02329f;   // about 180 Hz at 48 kHz
constexpr float kMidCoefficient = 0.2696f;    // about 2,400 Hz
// A block that received fewer than 480 frames is still divided by the full 960, so a partly filled
// block reads as quieter.
constexpr float kBlockSamples = 960;          // 480 frames × 2 channels
constexpr std::size_t kCancelStride = 1024;

}  // namespace

std::size_t AudioAnalysis::binCount(double duration) {
    // 42.5 s gives 4,250 bins. The negated comparison also sends NaN to 1,500, and an infinite
    // duration stops at 16,000, so the cast sees only values that fit.
    const double product = 100 * duration;
    if (!(product >= 1500)) return 1500;
    if (product >= 16000) return 16000;
    return std::size_t(product);
}

// binsPerSecond_ reads peaks_.size(), which works because the class declares peaks_ first. A 10 s
// file has 1,500 bins, 150 per second.
AudioAnalysis::Analyzer::Analyzer(double duration)
    : duration_(duration), peaks_(binCount(duration), 0.0f), binsPerSecond_(double(peaks_.size()) / duration) {}

void AudioAnalysis::Analyzer::consume(const float* samples, std::size_t frames, double startTime) {
    const std::size_t lastBin = peaks_.size() - 1;
    for (std::size_t k = 0; k < frames; ++k) {
        const double t = double(k) / kSampleRate + startTime;
        const float l = samples[2 * k];
        const float r = samples[2 * k + 1];
        // A single NaN or infinity would stay in the recursive filter states and spoil all later
        // blocks, so such a frame is dropped whole.
        if (t < 0 || t >= duration_ || !std::isfinite(l) || !std::isfinite(r)) continue;

        const std::size_t bin = std::min(lastBin, std::size_t(binsPerSecond_ * t));
        peaks_[bin] = std::max(peaks_[bin], std::min(std::max(std::fabs(l), std::fabs(r)), 1.0f));

        // The small offset lifts times that land just under a block edge: 0.29 × 100 is
        // 28.999999999999996 in double and would otherwise truncate to block 28.
        const auto b = std::int64_t(t * 100 + 0.00000001);
        if (b != block_) {
            closeBlock();
            // After a gap, say from block 41 to 45, the old filter and reference levels no longer
            // apply. The clearing comes after closeBlock, which still needs them for the block
            // that ended.
            if (block_ + 1 < b) {
                lowState_ = {};
                midState_ = {};
                previous_ = {};
                reference_ = {};
            }
            block_ = b;
        }
        lowState_[0] += kLowCoefficient * (l - lowState_[0]);
        lowState_[1] += kLowCoefficient * (r - lowState_[1]);
        midState_[0] += kMidCoefficient * (l - midState_[0]);
        midState_[1] += kMidCoefficient * (r - midState_[1]);
        // The middle band is the difference of the two low-passes and the high band is what the
        // wider one leaves, so the three bands add up to the sample.
        const float ml = midState_[0] - lowState_[0], mr = midState_[1] - lowState_[1];
        const float hl = l - midState_[0], hr = r - midState_[1];
        energy_[0] += lowState_[0] * lowState_[0] + lowState_[1] * lowState_[1];
        energy_[1] += ml * ml + mr * mr;
        energy_[2] += hl * hl + hr * hr;
    }
}

// Turns the energy gathered so far into at most one candidate. It leaves block_ as it is; consume
// moves it on afterwards, and -1 means that no frame has arrived yet.
void AudioAnalysis::Analyzer::closeBlock() {
    if (block_ == -1) return;
    Bands rms{};
    float flux = 0;
    float referenceSum = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        rms[i] = std::sqrt(energy_[i] / kBlockSamples);
        // fmax lets a NaN give way to the other value.
        const float h = std::fmax(1.37f * previous_[i], 1.21f * reference_[i]);
        // With previous 0.10 and reference 0.12 the bar is max(0.137, 0.1452); an RMS of 0.20
        // exceeds it by 0.0548, which counts as 0.0822 in the high band.
        flux += (i == 2 ? 1.5f : 1.0f) * std::max(0.0f, rms[i] - h);
        referenceSum += reference_[i];
    }
    // A reference sum of 0.5 asks for a flux above 0.03; below a sum of about 0.033 the floor of
    // 0.002 takes over, as it does for NaN.
    float threshold = 0.06f * referenceSum;
    if (!(threshold >= 0.002f)) threshold = 0.002f;
    if (flux > threshold) candidates_.push_back({double(block_) / 100, flux});
    // Updated only after the comparison, or a block would be measured against itself. The
    // reference jumps up at once and otherwise loses 3% a block, halving in about 0.23 s.
    for (std::size_t i = 0; i < 3; ++i) {
        reference_[i] = std::max(rms[i], 0.97f * reference_[i]);
        previous_[i] = rms[i];
        energy_[i] = 0;
    }
}

// Needs candidates in ascending time: both window ends only move forward, so the running sum costs
// linear time however dense the onsets are.
std::vector<double> AudioAnalysis::pruneOnsets(const std::vector<Hit>& candidates,
                                               const CancellationToken& cancellation) {
    std::vector<Hit> kept;
    std::size_t lo = 0, hi = 0;
    double windowSum = 0;  // strengths of the candidates in [time - 0.4, time + 0.4)
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (i % kCancelStride == 0) throwIfCancelled(cancellation);
        const Hit& c = candidates[i];
        while (hi < candidates.size() && candidates[hi].time < c.time + 0.4) windowSum += candidates[hi++].strength;
        while (lo < hi && candidates[lo].time < c.time - 0.4) windowSum -= candidates[lo++].strength;
        // The window includes the candidate itself, so a lone one passes. A strength of 1 among
        // others totalling 20 fails, since 0.055 × 21 is 1.155.
        if (!(double(c.strength) > 0.055 * windowSum)) continue;
        // A replacement also moves the time that the next candidate is measured from. Strengths
        // 0.3, 0.5 and 0.4 at 1.00, 1.10 and 1.20 s leave only 1.10.
        if (!kept.empty() && c.time - kept.back().time < 0.16) {
            if (c.strength > kept.back().strength) kept.back() = c;
        } else {
            kept.push_back(c);
        }
    }
    std::vector<double> times;
    if (kept.size() >= 3)
        for (const Hit& h : kept) times.push_back(h.time);
    return times;
}

// The last block has no successor to close it, so that happens first. The peaks are moved out,
// which leaves the analyzer spent.
AudioAnalysis AudioAnalysis::Analyzer::finish(const CancellationToken& cancellation) {
    closeBlock();
    AudioAnalysis out;
    out.duration = duration_;
    out.hits = pruneOnsets(candidates_, cancellation);
    out.tempo = estimateTempo(out.hits, cancellation);
    out.peaks = std::move(peaks_);
    return out;
}

// Builds a histogram of the intervals between nearby onsets in 0.01 s bins from 0.30 to 1.00 s,
// then averages the real intervals behind the fullest bin.
std::optional<double> AudioAnalysis::estimateTempo(const std::vector<double>& t, const CancellationToken& cancellation) {
    const std::size_t n = t.size();
    if (n < 6) return std::nullopt;
    std::array<int, 101> counts{};
    std::array<double, 101> sums{};
    for (std::size_t i = 0; i < n; ++i) {
        if (i % kCancelStride == 0) throwIfCancelled(cancellation);
        for (std::size_t j = i + 1; j < n; ++j) {
            const double d = t[j] - t[i];
            // Ascending times make every later j farther away still. The limit is 1.02 because
            // such an interval can still vote for bin 100.
            if (d > 1.02) break;
            const long q = std::lround(d * 100);
            if (q <= 27) continue;
            // Voting two bins to each side lets slightly uneven intervals support the same bin.
            for (long k = std::max(q - 2, 30L); k <= std::min(q + 2, 100L); ++k) {
                counts[std::size_t(k)] += 1;
                sums[std::size_t(k)] += d;
            }
        }
    }
    // Eight onsets 0.5 s apart put 7 votes in each of bins 48 to 52. Bin 48 wins the tie, but the
    // mean of its intervals is still 0.5, giving 120.0.
    std::size_t best = 0;
    for (std::size_t k = 1; k < counts.size(); ++k)
        if (counts[k] > counts[best]) best = k;
    const int count = counts[best];
    // This also rejects an empty histogram, whose count of 0 would be the divisor below.
    if (count < 5 || 2 * std::size_t(count) < n) return std::nullopt;
    return std::round(600 / (sums[best] / count)) / 10;
}

}  // namespace kelmo
