/*
 * Feeds generated stereo samples straight into the analyzer, without any files, and checks the
 * peaks, hits and tempo that come out. `analyse` is the usual path: it passes the samples to
 * consume() in buffers with rising times and then calls finish() for the result. Other tests stop
 * halfway and look at the onset candidates, or call the pruning and the tempo estimate on
 * hand-written lists. The signals come from `clicks` and `tone`, with `every` supplying regular
 * times.
 */
#include "timeline/model/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace kelmo {
namespace {

constexpr int kRate = AudioAnalysis::kSampleRate;

// Interleaved stereo silence with 1 ms bursts of alternating ±amplitude at `times`.
std::vector<float> clicks(double seconds, const std::vector<double>& times, float amplitude = 0.8f) {
    // The frames are cut to a whole number before doubling, so the size is even and each frame has
    // both its samples.
    std::vector<float> s(2 * std::size_t(seconds * kRate), 0.0f);
    for (double t : times)
        for (std::size_t k = 0; k < 48; ++k) {
            // Rounded to the nearest frame: 0.253 s at 48,000 a second is frame 12,144, which
            // begins at index 24,288.
            const std::size_t i = 2 * (std::size_t(std::llround(t * kRate)) + k);
            // A burst that reaches past the end is cut short there.
            if (i + 1 >= s.size()) break;
            s[i] = s[i + 1] = (k % 2 ? -amplitude : amplitude);
        }
    return s;
}

std::vector<double> every(double step, double from, double to) {
    std::vector<double> v;
    // `to` is left out, and adding up the step gathers rounding errors. Where the count matters,
    // choose an end between two steps: 2.4 with a step of 0.5 gives exactly five times, 0 to 2.0.
    for (double t = from; t < to; t += step) v.push_back(t);
    return v;
}

std::vector<float> tone(double seconds, double hz, float amplitude) {
    std::vector<float> s(2 * std::size_t(seconds * kRate));
    for (std::size_t k = 0; k < s.size() / 2; ++k)
        s[2 * k] = s[2 * k + 1] = amplitude * float(std::sin(2 * std::numbers::pi * hz * double(k) / kRate));
    return s;
}

AudioAnalysis analyse(const std::vector<float>& samples, double duration, double start = 0) {
    AudioAnalysis::Analyzer analyzer(duration);
    // Fed in uneven buffers, as a decoder hands them over.
    std::size_t frame = 0;
    const std::size_t frames = samples.size() / 2;
    // The sizes alternate between 1000 and 4096 frames, and the last buffer takes what is left.
    for (std::size_t size = 1000; frame < frames; size = size == 1000 ? 4096 : 1000) {
        const std::size_t n = std::min(size, frames - frame);
        // The time follows from the frame index, so each buffer starts where the one before ended
        // and no gap restarts the filters. A negative `start` puts frames before the file's zero.
        analyzer.consume(samples.data() + 2 * frame, n, start + double(frame) / kRate);
        frame += n;
    }
    return analyzer.finish();
}

TEST(AudioAnalysisDetector, PeakBinsFollowTheDurationWithinBounds) {
    // 100 bins a second, held between 1500 and 16,000: 10 s would give 1000 and gets 1500, 15.5 s
    // gives 1550, and 600 s would give 60,000 and gets 16,000.
    const std::pair<double, std::size_t> cases[] = {{0.5, 1500}, {10, 1500}, {15.5, 1550}, {60, 6000},
                                                    {600, 16000}, {7200, 16000}};
    for (auto [duration, bins] : cases) EXPECT_EQ(AudioAnalysis::binCount(duration), bins) << duration;
    // The bins are there even if no sample was ever consumed.
    EXPECT_EQ(AudioAnalysis::Analyzer(60).finish().peaks.size(), 6000u);
}

TEST(AudioAnalysisDetector, PeaksHoldTheLargestSampleClampedToOne) {
    // A bin (1.33 ms) holds more than one period of the 1 kHz tone.
    std::vector<float> s = tone(2, 1000, 0.5f);
    // 0.5 s of 2 s is bin 0.5 / 2 × 1500 = 375. The magnitude 3 is clamped to 1 there.
    s[2 * 24000 + 1] = -3.0f;  // right channel at 0.5 s
    // At 0.625 s, between the bins checked below: bin 1499 comes later and must still read 0.5, so
    // the NaN may not spread.
    s[2 * 30000] = std::nanf("");
    const AudioAnalysis a = analyse(s, 2);
    ASSERT_EQ(a.peaks.size(), 1500u);
    EXPECT_FLOAT_EQ(a.peaks[375], 1.0f);
    EXPECT_NEAR(a.peaks[100], 0.5f, 2e-3);
    EXPECT_NEAR(a.peaks[1499], 0.5f, 2e-3);
}

TEST(AudioAnalysisDetector, FramesOutsideTheDurationCountForNothing) {
    // Loud clicks before 0 and after the duration; a quiet file in between.
    std::vector<float> s = clicks(4, every(0.5, 0.1, 4), 0.9f);
    // The same 4 s lie at −4 to 0 s of a 10 s file here, and at 1 to 5 s of a 1 s file below.
    const AudioAnalysis early = analyse(s, 10, -4.0);
    EXPECT_EQ(*std::max_element(early.peaks.begin(), early.peaks.end()), 0.0f);
    const AudioAnalysis late = analyse(s, 1, 1.0);
    EXPECT_EQ(*std::max_element(late.peaks.begin(), late.peaks.end()), 0.0f);
    EXPECT_TRUE(early.hits.empty());
    EXPECT_TRUE(late.hits.empty());
}

TEST(AudioAnalysisDetector, RegularClicksGiveTheirTempo) {
    struct Case {
        double step;
        double tempo;
    };
    // The tempo is 60 / step, but clicks 0.25 s apart would make 240 and are reported as half of
    // it, 120.
    for (const Case c : {Case{0.5, 120.0}, Case{0.25, 120.0}, Case{0.6, 100.0}}) {
        const std::vector<double> times = every(c.step, 0.253, 10);
        const AudioAnalysis a = analyse(clicks(10, times), 10);
        ASSERT_EQ(a.hits.size(), times.size()) << c.step;
        for (std::size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(a.hits[i], times[i], 0.01) << c.step;
        ASSERT_TRUE(a.tempo) << c.step;
        EXPECT_DOUBLE_EQ(*a.tempo, c.tempo) << c.step;
    }
}

TEST(AudioAnalysisDetector, TwoOnsetsGiveNoHitsAndNoTempo) {
    const AudioAnalysis a = analyse(clicks(5, {1.003, 3.003}), 5);
    EXPECT_TRUE(a.hits.empty());
    EXPECT_FALSE(a.tempo);
}

TEST(AudioAnalysisDetector, ABlockGapStartsTheFiltersAgain) {
    const std::vector<float> t = tone(1, 440, 0.5f);
    AudioAnalysis::Analyzer continuous(3);
    continuous.consume(t.data(), t.size() / 2, 0);
    // One second of 440 Hz is 440 whole periods, so this block carries the wave on without a jump.
    // The gapped analyzer gets the same samples 0.03 s late.
    continuous.consume(t.data(), t.size() / 2, 1.0);
    AudioAnalysis::Analyzer gapped(3);
    gapped.consume(t.data(), t.size() / 2, 0);
    gapped.consume(t.data(), t.size() / 2, 1.03);
    // Ends the open block, so that its onsets are among the candidates read below.
    continuous.closeBlock();
    gapped.closeBlock();
    const auto after = [](const std::vector<AudioAnalysis::Hit>& hits) {
        std::vector<double> out;
        for (const auto& h : hits)
            if (h.time >= 0.5) out.push_back(h.time);
        return out;
    };
    EXPECT_TRUE(after(continuous.candidates()).empty());
    ASSERT_FALSE(after(gapped.candidates()).empty());
    EXPECT_DOUBLE_EQ(after(gapped.candidates()).front(), 1.03);
}

TEST(AudioAnalysisDetector, PruningKeepsTheStrongerOfCloseOnsetsAndTheEarlierOnATie) {
    using Hit = AudioAnalysis::Hit;
    struct Case {
        const char* name;
        std::vector<Hit> candidates;
        std::vector<double> hits;
    };
    // Onsets 0.1 s apart compete and one goes, while 0.17 s is far enough for both to stay. The
    // 0.01 at 2.2 s is far enough too, but falls for its weakness beside 1.0. In the last case the
    // tie leaves only 1 and 2, and fewer than three hits give none.
    const Case cases[] = {
        {"later stronger", {{1, 0.5f}, {1.1, 0.6f}, {2, 0.5f}, {3, 0.5f}}, {1.1, 2, 3}},
        {"earlier stronger", {{1, 0.6f}, {1.1, 0.5f}, {2, 0.5f}, {3, 0.5f}}, {1, 2, 3}},
        {"tie", {{1, 0.5f}, {1.1, 0.5f}, {2, 0.5f}, {3, 0.5f}}, {1, 2, 3}},
        {"0.17 apart both stay", {{1, 0.5f}, {1.17, 0.5f}, {2, 0.5f}}, {1, 1.17, 2}},
        {"weak beside strong", {{1, 0.5f}, {2, 1.0f}, {2.2, 0.01f}, {3, 0.5f}}, {1, 2, 3}},
        {"two left", {{1, 0.5f}, {1.1, 0.5f}, {2, 0.5f}}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(AudioAnalysis::pruneOnsets(c.candidates), c.hits) << c.name;
}

TEST(AudioAnalysisDetector, TempoNeedsSixOnsetsAndAClearPeak) {
    struct Case {
        const char* name;
        std::vector<double> onsets;
        std::optional<double> tempo;
    };
    // An interval of 0.3 s is still taken as it is, 60 / 0.3 = 200. At 0.27 s the 222.2 is halved
    // and comes out as 111.1, rounded to one decimal.
    const Case cases[] = {
        {"five", every(0.5, 0, 2.4), std::nullopt},
        {"six at 0.5", every(0.5, 0, 2.9), 120.0},
        {"0.3 s floor", every(0.3, 0, 3), 200.0},
        {"below the floor", every(0.27, 0, 3), 111.1},
        {"irregular", {0, 0.31, 1.2, 1.9, 3.5, 3.52, 5.0}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(AudioAnalysis::estimateTempo(c.onsets), c.tempo) << c.name;
}

TEST(AudioAnalysisDetector, CancellationStopsTheFinish) {
    CancellationToken token;
    token.cancel();
    AudioAnalysis::Analyzer analyzer(5);
    const std::vector<float> s = clicks(5, every(0.5, 0.253, 5));
    analyzer.consume(s.data(), s.size() / 2, 0);
    // Shows that consume() gathered onsets in spite of the cancelled token, so the exception
    // belongs to finish().
    ASSERT_FALSE(analyzer.candidates().empty());
    EXPECT_THROW(analyzer.finish(token), Cancelled);
    EXPECT_THROW(AudioAnalysis::estimateTempo(every(0.5, 0, 5), token), Cancelled);
}

}  // namespace
}  // namespace kelmo
