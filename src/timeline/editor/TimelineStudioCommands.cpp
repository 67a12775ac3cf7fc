// The editor's edit commands: each works on a copy of the draft, asks one operation of
// the draft for the change and, when there is one, stores the copy and brings the
// preview up to date by the refresh, the canvas commit or the mix push.
#include <algorithm>
#include <cmath>

#include "timeline/editor/TimelineJobs.h"
#include "timeline/editor/TimelineStudio.h"

namespace kelmo {

namespace {
// Rounds to whole ticks, 600000 to the second, so tiny floating-point differences don't decide a
// comparison: 0.1 + 0.2 and 0.3 both give 180000.
std::int64_t tick(double seconds) { return std::llround(seconds * 600000.0); }

// Whether the layer is visible and the playhead lies inside it, counted in ticks.
bool showsAt(const VideoLayer& layer, double time) {
    // The end is exclusive: a layer from 2 to 5 seconds shows at 2 but not at 5.
    return !layer.hidden && tick(time) >= tick(layer.offset) && tick(time) < tick(layer.timelineEnd());
}
}  // namespace

void TimelineStudio::applyCutAction(const TimelineDraft::Action& action, std::optional<std::size_t> index) {
    if (!mayEdit()) return;
    TimelineDraft draft = *draft_;
    // An empty result means the draft refused the action, and then the selections stay untouched.
    // Otherwise it is the time to refresh at.
    const auto shown = draft.apply(action, index, playhead());
    if (!shown) return;
    // Also ends a running solo and clears the notice, through setSelectedSound.
    setSelectedSound(std::nullopt);
    selectedLayer_.reset();
    refreshAfterEdit(std::move(draft), *shown);
}

void TimelineStudio::toggleMute() {
    // A selected sound takes the mute; without one it goes to the cuts.
    if (currentSound())
        applySoundAction(TimelineDraft::SoundAction::of(TimelineDraft::SoundAction::Kind::toggleMute));
    else
        applyCutAction(TimelineDraft::Action::of(TimelineDraft::Action::Kind::toggleMute));
}

void TimelineStudio::applySoundAction(const TimelineDraft::SoundAction& action) {
    if (!mayEdit() || !selectedSound_) return;
    TimelineDraft draft = *draft_;
    // The draft answers with the selection to take over after the action, or with nothing when it
    // made no change.
    const auto selected = draft.applySound(action, *selectedSound_, playhead());
    if (!selected) return;
    // The selection only: a mixer the user closed stays closed.
    setSelectedSound(*selected);
    refreshAfterEdit(std::move(draft), playhead());
}

// Replaces the sound with the same id as a recorded mix change. An id that is no longer in the mix
// is ignored.
void TimelineStudio::updateSound(const TimelineSound& sound) {
    if (!mayEdit()) return;
    TimelineDraft draft = *draft_;
    TimelineMix mix = draft.mix();
    const auto found =
        std::find_if(mix.sounds.begin(), mix.sounds.end(), [&](const TimelineSound& s) { return s.id == sound.id; });
    if (found == mix.sounds.end()) return;
    *found = sound;
    if (!draft.applyMix(mix.levels, mix.sounds, mix.master, true, playhead())) return;
    refreshAfterEdit(std::move(draft), playhead());
}

void TimelineStudio::detachAudio() {
    if (!mayEdit()) return;
    TimelineDraft draft = *draft_;
    const auto id = draft.detachAudio(playhead());
    if (!id) return;
    // Goes through selectSound, not setSelectedSound, so the mixer opens on the detached sound.
    selectSound(*id);
    refreshAfterEdit(std::move(draft), playhead());
}

void TimelineStudio::trimToBeats() {
    if (!mayEdit()) return;
    const TimelineSound* sound = currentSound();
    if (!sound) return;
    const auto analysis = analyses_.find(sound->source);
    if (analysis == analyses_.end()) return;
    std::vector<double> beats;
    // Hits are times within the recording, so they are shifted to the timeline, and those outside
    // the used range are dropped. With start 3 and offset 10, a hit at 4 lands at 11.
    for (double hit : analysis->second.hits)
        if (hit >= sound->start && hit < sound->end) beats.push_back(hit - sound->start + sound->offset);
    TimelineDraft draft = *draft_;
    const double time = playhead();
    const int moved = draft.trimToBeats(beats, time);
    if (moved < 1) {
        notice_ = kNoBeats;
        announce();
        return;
    }
    // Read before the draft is moved away. The trim can shorten the draft, so the playhead is held
    // to the new end: 20 becomes 18.5 if that is the new duration.
    const double duration = draft.duration;
    refreshAfterEdit(std::move(draft), std::min(time, duration));
    notice_ = "Aligned " + std::to_string(moved) + (moved == 1 ? " cut" : " cuts") +
              " to the beat   \u00b7   Ctrl+Z to undo";
    announce();
}

// Unlike the edits that go through refreshAfterEdit, this stores the draft itself and sends the
// player only the mix. The caller chooses through record how the draft treats the change.
void TimelineStudio::applyMix(const std::vector<TimelineLevel>& levels, const std::vector<TimelineSound>& sounds,
                              bool record, double master) {
    if (!mayEdit()) return;
    TimelineDraft draft = *draft_;
    if (!draft.applyMix(levels, sounds, master, record, playhead())) return;
    draft_ = std::move(draft);
    ++draftRevision_;
    // The draft has changed, so the last export no longer matches it.
    exportedURL_.reset();
    notice_.reset();
    pushMix();
    announce();
}

void TimelineStudio::pushMix() {
    // The mix passes through soloMix on its way to the player, so a solo affects what is heard and
    // not what the draft stores.
    if (draft_) player_.updateMix(soloMix(draft_->mix()));
}

// Ends a running solo, or solos the selected sound. With no sound selected, soloSound_ stays empty
// and the full mix is sent again.
void TimelineStudio::toggleSolo() {
    if (!draft_) return;
    if (soloSound_)
        soloSound_.reset();
    else
        soloSound_ = selectedSound_;
    pushMix();
    announce();
}

void TimelineStudio::closeMixer() {
    if (!showsMixer_) return;
    // Set before toggleSolo, which announces and would otherwise show the mixer as still open.
    showsMixer_ = false;
    if (soloSound_) toggleSolo();
    announce();
}

// Selecting a layer closes the mixer, ends a solo and drops the sound selection, then turns to the
// transform tab and the canvas. An empty id only clears the layer selection.
void TimelineStudio::selectLayer(const std::optional<Uuid>& id) {
    selectedLayer_ = id;
    if (id) {
        if (showsMixer_) {
            showsMixer_ = false;
            if (soloSound_) toggleSolo();
        }
        setSelectedSound(std::nullopt);
        inspectorTab_ = TimelineTab::transform;
        showsCanvas_ = true;
    }
    announce();
}

// Selects a layer and makes sure the user can see it: if it isn't showing at the playhead, the
// player seeks to its start. That also happens for a hidden layer, because showsAt is false for it
// at any time.
void TimelineStudio::pickLayer(const std::optional<Uuid>& id) {
    pausePreview();
    selectLayer(id);
    const VideoLayer* layer = currentLayer();
    if (!layer) return;
    if (showsAt(*layer, playhead())) return;
    // A layer starting at or past the end of the draft has no frame to seek to, so the playhead
    // stays.
    if (layer->offset < draft_->duration) player_.seek(layer->offset);
    announce();
}

// Stores a changed draft and hands the player a new plan. Callers check mayEdit before they make
// the copy they pass in.
void TimelineStudio::commitCanvas(TimelineDraft draft) {
    pausePreview();
    exportedURL_.reset();
    notice_.reset();
    draft_ = std::move(draft);
    ++draftRevision_;
    // Must follow the store above, since the plan is built from draft_.
    player_.setPlan(draft_->plan());
    announce();
}

void TimelineStudio::setCanvas(const TimelineCanvas& canvas, bool record) {
    if (!mayEdit()) return;
    TimelineDraft draft = *draft_;
    if (!draft.setCanvas(canvas, record, playhead())) return;
    commitCanvas(std::move(draft));
}

void TimelineStudio::updateLayer(const VideoLayer& layer) {
    // Only the draft's presence is checked here, because its canvas is read next; setCanvas
    // applies mayEdit.
    if (!draft_) return;
    TimelineCanvas canvas = draft_->canvas;
    const auto found = std::find_if(canvas.layers.begin(), canvas.layers.end(),
                                    [&](const VideoLayer& l) { return l.id == layer.id; });
    if (found == canvas.layers.end()) return;
    *found = layer;
    setCanvas(canvas, true);
}

void TimelineStudio::applyMotion(const ClipMotion& motion, bool record) {
    if (!mayEdit()) return;
    // Exactly kKeyLimit keys are still accepted; one more is refused with a notice and the motion
    // stays as it was.
    if (motion.keys.size() > kKeyLimit) {
        notice_ = kKeyframeLimit;
        announce();
        return;
    }
    if (selectedLayer_) {
        TimelineCanvas canvas = draft_->canvas;
        const auto found = std::find_if(canvas.layers.begin(), canvas.layers.end(),
                                        [&](const VideoLayer& l) { return l.id == *selectedLayer_; });
        // A selected layer that can't be found ends the call; the motion doesn't fall through to
        // the cut under the playhead.
        if (found == canvas.layers.end()) return;
        found->motion = motion;
        setCanvas(canvas, record);
        return;
    }
    const auto index = cutIndexAtPlayhead();
    if (!index) return;
    TimelineDraft draft = *draft_;
    if (!draft.setMotion(motion, std::ptrdiff_t(*index), record, playhead())) return;
    commitCanvas(std::move(draft));
}

void TimelineStudio::addClip(const Frame& clip, bool asLayer) {
    if (!mayEdit() || importTask_) return;
    pausePreview();
    // Media the draft already knows is added at once. Otherwise the clip has to be probed first,
    // and openOriginal makes the same choice between layer and cut when the answer arrives.
    if (draft_->mediaFor(clip.url)) {
        if (asLayer)
            addVideoLayer(clip.url);
        else
            applyCutAction(TimelineDraft::Action::add(clip.url));
        return;
    }
    if (host_.isMissingLUT(clip)) {
        alertMessage_ = "Restore the LUT on " + clip.url.lastPathComponent() + " before adding it.";
        announce();
        return;
    }
    openOriginal(clip, asLayer);
}

void TimelineStudio::addVideoLayer(const Url& url) {
    if (!mayEdit()) return;
    TimelineDraft draft = *draft_;
    const auto id = draft.addVideoLayer(url, playhead());
    if (!id) {
        alertMessage_ = kLayerRefused;
        announce();
        return;
    }
    // The commit comes first because pickLayer looks the layer up and compares it with the
    // duration of draft_, which until now lacks the layer.
    commitCanvas(std::move(draft));
    pickLayer(*id);
}

void TimelineStudio::applyLayerAction(TimelineDraft::LayerAction action) {
    if (!mayEdit() || !selectedLayer_) return;
    TimelineDraft draft = *draft_;
    // The action decides which layer is selected next, and an empty answer leaves none selected.
    selectedLayer_ = draft.applyLayer(action, *selectedLayer_, playhead());
    commitCanvas(std::move(draft));
}

void TimelineStudio::undoRedo(bool redo) {
    if (!mayEdit()) return;
    TimelineDraft draft = *draft_;
    std::optional<VideoLayer> before;
    // A copy of the layer itself, since its id may be missing from the restored draft and its
    // source is then needed to find a successor.
    if (const VideoLayer* layer = currentLayer()) before = *layer;
    // The draft's flag is the reverse of this one: true means undo there.
    const auto time = draft.undoRedo(!redo, playhead());
    if (!time) return;
    if (before) {
        const auto& layers = draft.canvas.layers;
        const bool kept =
            std::any_of(layers.begin(), layers.end(), [&](const VideoLayer& l) { return l.id == before->id; });
        if (!kept) {
            selectedLayer_.reset();
            // Searched from the back, so where several layers of the same source cover the
            // restored time, the last in the list is selected. If none does, no layer stays
            // selected.
            for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer) {
                // Both ends are inclusive with a small tolerance, wider than in showsAt: a layer
                // starting at 4.0 still matches a time of 3.999995.
                if (layer->source == before->source && layer->offset <= *time + 0.00001 &&
                    layer->timelineEnd() >= *time - 0.00001) {
                    selectedLayer_ = layer->id;
                    break;
                }
            }
        }
    }
    refreshAfterEdit(std::move(draft), *time);
}

void TimelineStudio::setSelectedSound(const std::optional<Uuid>& id) {
    // Selecting the same sound again leaves the solo and the notice alone.
    if (id == selectedSound_) return;
    selectedSound_ = id;
    // A new selection ends a solo of another sound and clears the last notice.
    if (soloSound_ && soloSound_ != id) toggleSolo();
    notice_.reset();
    announce();
}

// Selects a sound and opens the mixer for it in place of the canvas. An empty id clears the
// selection but leaves the mixer as it is.
void TimelineStudio::selectSound(const std::optional<Uuid>& id) {
    if (id) selectedLayer_.reset();
    setSelectedSound(id);
    if (id && !showsMixer_) {
        showsMixer_ = true;
        showsCanvas_ = false;
        selectedLayer_.reset();
        announce();
    }
}

void TimelineStudio::setPeek(const std::optional<TimelinePeek>& peek) {
    if (peek == peek_) return;
    peek_ = peek;
    if (!peek) {
        posterTask_.cancel();
        poster_.reset();
        announce();
        return;
    }
    // Without a time for this peek, or without a poster service, the pending render is cancelled
    // and the old poster removed, so it can't stand beside the new peek.
    const auto time = posterTime(*peek);
    if (!time || !options_.services.poster) {
        posterTask_.cancel();
        poster_.reset();
        announce();
        return;
    }
    // The media, the time and the library are gathered now, so the delayed render works from the
    // state at this peek and not from later edits.
    const TimelineMedia media = *draft_->mediaFor(draft_->cuts[peek->index].source);
    const SharedCubeLibrary library = host_.library();
    auto render = options_.services.poster;
    const double at = *time;
    // Each peek waits first; a newer one within the wait cancels it undecoded.
    posterTask_.update(peek, [this, render, media, at, library](const CancellationToken& token) {
        KeyedTask<std::optional<TimelinePeek>>::sleep(main_, seconds(kPosterDelaySeconds), token, [=, this] {
            runJob<pixel::Bitmap>(
                *options_.worker, line_, token,
                [render, media, at, library](const CancellationToken& t) { return render(media, at, library, t); },
                [this](JobOutcome<pixel::Bitmap> outcome) {
                    if (outcome.cancelled) return;  // the newer peek owns the poster
                    if (outcome.value)
                        poster_ = std::move(*outcome.value);
                    else
                        poster_.reset();
                    announce();
                });
        });
    });
    // Shows the new peek at once. The previous poster stays until the render answers, which avoids
    // an empty frame during the wait.
    announce();
}

void TimelineStudio::setInspectorTab(TimelineTab tab) {
    if (tab == inspectorTab_) return;
    inspectorTab_ = tab;
    announce();
}

}  // namespace kelmo
