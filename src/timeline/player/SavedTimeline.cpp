/*
 * Turns a stored session into a checked draft with its playable program, and renders such a
 * program's sound into one buffer. open() probes the clips first because validation needs the
 * media table, and builds the program from the validated draft, not from the stored timeline.
 * programMixdown() fills a silent buffer of full length with the blocks the renderer yields.
 */
#include "timeline/player/SavedTimeline.h"

#include "platform/core/Problem.h"
#include "platform/media/AudioMixRenderer.h"

namespace kelmo {

SavedTimeline SavedTimeline::open(const Session& document, const CancellationToken& cancel) {
    if (!document.timeline || document.timeline->empty()) throw Problem("Add a clip to preview the timeline.");
    const std::vector<Frame> clips(document.items.begin(), document.items.end());
    const std::vector<Frame> needed = TimelineDraft::neededClips(clips, {}, document.timeline, document.canvas);
    const TimelineMediaTable media = TimelineMedia::probeAll(needed, cancel);
    TimelineDraft draft = TimelineDraft::validate(*document.timeline, media, document.audioMix, document.canvas);
    std::vector<bool> mutes;
    // One flag per cut, in cut order, to match the trimmed frames.
    for (const TimelineCut& cut : draft.cuts) mutes.push_back(cut.muted);
    TimelineProgram program = TimelineProgram::build(draft.trimmedFrames(), mutes, draft.mix(), cancel);
    return {std::move(draft), std::move(program)};
}

std::vector<float> programMixdown(const TimelineProgram& program, const CancellationToken& cancel) {
    const std::int64_t end = timelineTicks(program.duration()).value_or(0);
    std::vector<float> all(std::size_t(AudioMixRenderer::sampleOfTick(end)) * 2, 0.0f);
    if (!program.audioMix || program.composition.tracks.empty()) return all;
    MediaReadOptions options;
    options.cancellation = cancel;
    AudioMixRenderer renderer(program.composition, *program.audioMix, 0, end, options);
    renderer.shareAssets(program.assets);
    std::vector<float> block;
    while (const std::optional<std::int64_t> at = renderer.nextBlock(block)) {
        const std::size_t from = std::size_t(*at) * 2;
        // Cuts off a block that runs past the end: with 1000 samples in all, a block of 100 at 960
        // copies 40. The inner min keeps the unsigned subtraction from wrapping.
        const std::size_t count = std::min(block.size(), all.size() - std::min(from, all.size()));
        std::copy_n(block.begin(), count, all.begin() + std::ptrdiff_t(from));
    }
    return all;
}

}  // namespace kelmo
