#pragma once
// What the timeline needs to know about the sound of one file without reading it
// again: its duration, a peak envelope for the waveform, the onset times (sudden
// rises of level in three bands) and a tempo when the onsets are regular enough.
#include "platform/core/Url.h"
#include "platform/dispatch/Cancellation.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kelmo {

struct AudioAnalysis {
    double duration = 0;
    std::vector<float> peaks;  // largest |sample| per equal slice of the duration, at most 1
    std::vector<double> hits;  // onset seconds, ascending; empty when fewer than 3
    std::optional<double> tempo;  // beats per minute with one decimal

    friend bool operator==(const AudioAnalysis&, const AudioAnalysis&) = default;

    static constexpr int kSampleRate = 48000;

    // Decodes the file's sound once as 48 kHz stereo float (several audio tracks
    // summed at equal weight) and analyses it. Throws Problem with the sentence for
    // the file, or Cancelled, which always wins over a read error.
    static AudioAnalysis analyze(const Url& url, const CancellationToken& cancellation = CancellationToken::none());

    // The tempo of sorted onset times, or none. Throws Cancelled.
    static std::optional<double> estimateTempo(const std::vector<double>& onsets,
                                               const CancellationToken& cancellation = CancellationToken::none());

    struct Hit {
        double time = 0;
        float strength = 0;
    };

    // The streaming detector over 10 ms blocks, fed frames in time order.
    class Analyzer {
    public:
        explicit Analyzer(double duration);
        // `frames` interleaved stereo frames, the first at `startTime` seconds.
        void consume(const float* samples, std::size_t frames, double startTime);
        void closeBlock();
        // Throws Cancelled.
        AudioAnalysis finish(const CancellationToken& cancellation = CancellationToken::none());

        const std::vector<Hit>& candidates() const { return candidates_; }

    private:
        using Bands = std::array<float, 3>;
        double duration_;
        std::vector<float> peaks_;
        double binsPerSecond_;
        std::array<float, 2> lowState_{};
        std::array<float, 2> midState_{};
        Bands energy_{};
        Bands previous_{};
        Bands reference_{};
        std::int64_t block_ = -1;
        std::vector<Hit> candidates_;
    };

    // The onsets that stand out from their neighbours within 0.4 s, one per 0.16 s
    // (the stronger, the earlier on a tie); empty when fewer than 3. Throws Cancelled.
    static std::vector<double> pruneOnsets(const std::vector<Hit>& candidates,
                                           const CancellationToken& cancellation = CancellationToken::none());

    // Bins of the peak envelope for a duration: 100 a second within 1,500 .. 16,000.
    static std::size_t binCount(double duration);
};

}  // namespace kelmo
