// The timeline editor's result: the cuts, the audio mix and the canvas of the draft,
// checked against the project the editor opened on and stored as one undo step.
#include "platform/core/Problem.h"
#include "projects/ProjectValidation.h"
#include "studio/Studio.h"
#include "studio/UndoHint.h"

namespace kelmo {

namespace {
bool isDefaultCanvas(const TimelineCanvas& canvas) {
    return canvas.width == 0 && canvas.height == 0 && canvas.background == 0 && canvas.bars == 0 &&
           canvas.layers.empty();
}
}  // namespace

void Studio::updateTimeline(const std::vector<TimelineCut>& cuts, const std::vector<TimelineLevel>& levels,
                            const std::vector<TimelineSound>& sounds, const TimelineCanvas& canvas, double master) {
    const Problem audio(kCheckTimelineAudio);
    if (!TimelineMix::isValid(levels, sounds, master)) throw audio;
    if (!levels.empty()) {
        if (levels.size() != cuts.size()) throw audio;
        for (std::size_t i = 0; i < cuts.size(); ++i)
            if (!(levels[i] == cuts[i].sound.value_or(TimelineLevel{}))) throw audio;
    }
    // The per-cut levels live on the cuts; the stored mix keeps only sounds and master.
    std::optional<TimelineMix> mix;
    if (master != 1 || !sounds.empty()) mix = TimelineMix{{}, sounds, master};

    if (busy_ || openingProject_ || !timelineMatchesItems(cuts, album_.items) || !canvas.isValid(album_.items))
        throw Problem(kTimelineProjectChanged);

    std::optional<TimelineCanvas> storedCanvas;
    if (!isDefaultCanvas(canvas)) storedCanvas = canvas;

    if (album_.timeline && *album_.timeline == cuts && album_.audioMix == mix && album_.canvas == storedCanvas) return;

    recordUndo();
    Session next = album_;
    next.timeline = cuts;
    next.audioMix = std::move(mix);
    next.canvas = std::move(storedCanvas);
    replaceSession(std::move(next));
    scheduleSaves();
    showMessage(withUndoHint("Timeline updated"));
}

}  // namespace kelmo
