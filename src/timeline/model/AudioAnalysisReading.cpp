// Reading a sound file for its analysis: every audio track through the mix renderer
// at 1 ÷ (number of tracks), fed to the detector block by block.
#include "timeline/model/AudioAnalysis.h"

#include "platform/core/Problem.h"
#include "platform/media/AudioMixRenderer.h"
#include "platform/media/MediaAsset.h"
#include "platform/media/MediaErrors.h"

#include <cmath>

namespace kelmo {

AudioAnalysis AudioAnalysis::analyze(const Url& url, const CancellationToken& cancellation) {
    throwIfCancelled(cancellation);
    const std::string name = url.lastPathComponent();
    MediaReadOptions options;
    options.cancellation = cancellation;
    // The sound reader's own sentence (missing, not a sound, damaged) passes on;
    // a cancel comes first.
    std::optional<MediaAsset> asset;
    try {
        asset = MediaAsset::openSound(url, options);
    } catch (const Problem&) {
        throwIfCancelled(cancellation);
        throw;
    }
    const std::vector<const MediaTrack*> tracks = asset->tracks(MediaKind::audio);
    if (tracks.empty()) throw Problem(MediaErrors::noAudioTrack(name));
    const double duration = asset->duration().seconds();
    if (!std::isfinite(duration) || !(duration > 0)) throw Problem("Couldn’t determine the duration of " + name + ".");
    throwIfCancelled(cancellation);

    // Every track from 0 over the whole duration, at equal weight.
    const MediaTime end = MediaTime::fromSeconds(duration);
    AudioComposition composition;
    AudioMixRamps ramps;
    const auto weight = float(1.0 / double(tracks.size()));
    for (const MediaTrack* track : tracks) {
        composition.tracks.push_back({{AudioPiece{url, track->index, {MediaTime::zero(), end}, 0}}});
        ramps.tracks.push_back({GainRamp{0, end.value(), weight, weight}});
    }

    Analyzer analyzer(duration);
    std::vector<float> samples;  // reused for every block
    try {
        AudioMixRenderer renderer(std::move(composition), std::move(ramps), 0, end.value(), options);
        while (const std::optional<std::int64_t> start = renderer.nextBlock(samples)) {
            throwIfCancelled(cancellation);
            analyzer.consume(samples.data(), samples.size() / 2, double(*start) / kSampleRate);
        }
        throwIfCancelled(cancellation);
        if (renderer.decodedFrames() == 0) throw Problem("Couldn’t read audio in " + name + ".");
    } catch (const Problem&) {
        // A cancelled analysis ends as cancelled, whatever else went wrong meanwhile.
        throwIfCancelled(cancellation);
        throw;
    }
    return analyzer.finish(cancellation);
}

}  // namespace kelmo
