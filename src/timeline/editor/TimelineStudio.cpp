// The editor's state and lifecycle: the opening that builds the first draft, the
// refresh after an edit, the rebuild of the preview with the solo, and the ways out.
#include "timeline/editor/TimelineStudio.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/core/Problem.h"
#include "records/FileKinds.h"
#include "timeline/editor/TimelineJobs.h"
#include "timeline/player/TimelineMixerHost.h"

namespace kelmo {

// Only wires the editor up; prepareDraft builds the draft. The host and the player are held by
// reference and must outlive the editor.
TimelineStudio::TimelineStudio(TimelineHost& host, TimelinePreview& player, MainExecutor& main, Options options)
    : host_(host), player_(player), main_(main), options_(std::move(options)), line_(std::make_shared<MainLine>(main)), analysis_(main),
      posterTask_(main) {
    // Options leaves the worker null by default, and the jobs dereference it unchecked, so a
    // missing one is refused here.
    if (!options_.worker) throw std::invalid_argument("TimelineStudio needs a worker");
}

TimelineStudio::~TimelineStudio() {
    // The line closes before the tokens are cancelled: job callbacks capture `this`, and a closed
    // line keeps both late and already posted ones from running on a destroyed editor.
    line_->close();
    if (importTask_) importTask_->token.cancel();
    if (exportTask_) exportTask_->token.cancel();
    if (opening_) opening_->token.cancel();
}

void TimelineStudio::announce() {
    if (changed_) changed_();
}

void TimelineStudio::close() {
    // The flag is set before the handler runs, so a repeated or nested close returns here and the
    // window is asked only once.
    if (dismissed_) return;
    dismissed_ = true;
    if (dismiss_) dismiss_();
    announce();
}

void TimelineStudio::onMain(Task task) {
    // The line is passed to itself so that the posted task shares its ownership and can still ask
    // whether it is open after the editor has gone.
    line_->post(line_, std::move(task));
}

void TimelineStudio::pausePreview() {
    if (!player_.playing()) return;
    player_.stopPlayback();
    player_.refreshStill();
}

// --- Lookups -----------------------------------------------------------------------------

const VideoLayer* TimelineStudio::currentLayer() const {
    // The selection is an id, looked up on each call. The returned pointer points into the draft,
    // so don't hold it across an edit that replaces the draft.
    if (!draft_ || !selectedLayer_) return nullptr;
    for (const VideoLayer& layer : draft_->canvas.layers)
        if (layer.id == *selectedLayer_) return &layer;
    return nullptr;
}

const TimelineSound* TimelineStudio::currentSound() const {
    if (!draft_ || !selectedSound_) return nullptr;
    for (const TimelineSound& sound : draft_->sounds)
        if (sound.id == *selectedSound_) return &sound;
    return nullptr;
}

std::optional<std::size_t> TimelineStudio::cutIndexAtPlayhead() const {
    if (!draft_ || draft_->cuts.empty()) return std::nullopt;
    return draft_->cutIndex(playhead());
}

const TimelineCut* TimelineStudio::cutAtPlayhead() const {
    const auto index = cutIndexAtPlayhead();
    // An index past the last cut gives null instead of a read outside the list.
    if (!index || *index >= draft_->cuts.size()) return nullptr;
    return &draft_->cuts[*index];
}

const TimelineMedia* TimelineStudio::firstMedia() const {
    if (!draft_ || draft_->cuts.empty()) return nullptr;
    return draft_->mediaFor(draft_->cuts[0].source);
}

std::vector<Url> TimelineStudio::soundSources() const {
    if (!draft_) return {};
    // Duplicates are found by URL text and the result is sorted by the same text, so sounds using
    // b, a, b give a, b whatever their order in the draft.
    std::set<std::string> seen;
    std::vector<Url> sources;
    for (const TimelineSound& sound : draft_->sounds)
        if (seen.insert(sound.source.string()).second) sources.push_back(sound.source);
    std::sort(sources.begin(), sources.end(),
              [](const Url& a, const Url& b) { return a.string() < b.string(); });
    return sources;
}

TimelineMix TimelineStudio::soloMix(const TimelineMix& mix) const { return previewMix(mix, soloSound_); }

// A solo lasts only while its sound is unmuted and also the selected one; refreshAfterEdit drops
// it as soon as either fails.
bool TimelineStudio::keepsSolo(const TimelineSound& sound) const {
    return soloSound_ && sound.id == *soloSound_ && !sound.muted && selectedSound_ && sound.id == *selectedSound_;
}

// --- Opening ---------------------------------------------------------------------------------

void TimelineStudio::prepareDraft() {
    if (opening_ || draft_) return;
    // Both stages of the opening carry this one token and generation, so a single cancel covers
    // the file filter and the probing, and an answer from an earlier opening is recognised and
    // dropped.
    opening_ = EditorJob{CancellationToken(), ++generation_};
    const EditorJob job = *opening_;
    // Copied on the main thread, so the worker filters its own list and never reaches into the
    // host.
    const ShotList items = host_.album().items;
    runJob<std::vector<Frame>>(
        *options_.worker, line_, job.token,
        [items](const CancellationToken&) {
            std::vector<Frame> clips;
            for (const Frame& item : items)
                if (isClipFile(item.url.path())) clips.push_back(item);
            return clips;
        },
        [this, job](JobOutcome<std::vector<Frame>> outcome) {
            if (!opening_ || opening_->generation != job.generation || outcome.cancelled || !outcome.value) return;
            projectClips_ = std::move(*outcome.value);
            const Session& album = host_.album();
            const std::vector<Url> marked = host_.choosing() ? host_.marked() : std::vector<Url>{};
            std::vector<Frame> clips = TimelineDraft::neededClips(projectClips_, marked, album.timeline, album.canvas);
            announce();
            // Checked before probing, so a clip without its LUT ends the opening before any media
            // is read.
            for (const Frame& clip : clips)
                if (host_.isMissingLUT(clip)) return openFailed(kMissingLUTs);
            auto probe = options_.services.probe;
            runJob<TimelineMediaTable>(
                *options_.worker, line_, job.token,
                [clips, probe](const CancellationToken& token) {
                    TimelineMedia::Prober prober;
                    if (probe) prober = probe;
                    return TimelineMedia::probeAll(clips, token, prober);
                },
                [this, job, clips](JobOutcome<TimelineMediaTable> probed) {
                    if (!opening_ || opening_->generation != job.generation || probed.cancelled) return;
                    if (!probed.value) {
                        // A cancellation can also arrive as an exception from the probe; it ends
                        // quietly instead of raising an alert.
                        if (isCancellation(probed.failure)) return;
                        return openFailed(describeFailure(probed.failure));
                    }
                    opened(clips, std::move(*probed.value), job.generation);
                });
        });
}

void TimelineStudio::openFailed(const std::string& message) {
    // With the opening cleared and no draft stored, acknowledging this alert closes the editor.
    opening_.reset();
    alertMessage_ = message;
    announce();
}

void TimelineStudio::opened(std::vector<Frame> clips, TimelineMediaTable media, std::uint64_t) {
    opening_.reset();
    const Session& album = host_.album();
    std::vector<TimelineCut> cuts;
    // A stored timeline is taken as it is, even an empty one. Only a project without any gets one
    // cut per clip: a clip trimmed to 2–5 s becomes a cut from 2 to 5, an untrimmed one ends at
    // its probed duration.
    if (album.timeline) {
        cuts = *album.timeline;
    } else {
        for (const Frame& clip : clips) {
            const auto found = media.find(clip.url);
            // A clip the probe returned no media for gets no cut.
            if (found == media.end()) continue;
            TimelineCut cut;
            cut.source = clip.url;
            if (clip.trim) {
                cut.start = clip.trim->start;
                cut.end = clip.trim->end;
            } else {
                cut.end = found->second.duration;
            }
            cuts.push_back(std::move(cut));
        }
    }
    try {
        // Validated into a local first, so a throw leaves draft_ empty and the failure takes the
        // alert path.
        TimelineDraft draft = TimelineDraft::validate(cuts, media, album.audioMix, album.canvas);
        draft_ = std::move(draft);
    ++draftRevision_;
    } catch (const std::exception& e) {
        return openFailed(e.what());
    }
    // Set directly, not through noCutsChanged, so opening on an empty timeline does not count as a
    // change to empty.
    noCuts_ = draft_->cuts.empty();
    reloadProgram(*draft_, 0);
    analyzeSounds();
    announce();
}

// --- Refresh and program -----------------------------------------------------------------------

void TimelineStudio::refreshAfterEdit(TimelineDraft draft, double time) {
    // Selections are ids into the old draft; those the new draft no longer holds are cleared
    // before it is stored.
    if (selectedLayer_ && std::none_of(draft.canvas.layers.begin(), draft.canvas.layers.end(),
                                       [&](const VideoLayer& l) { return l.id == *selectedLayer_; }))
        selectedLayer_.reset();
    if (selectedSound_ && std::none_of(draft.sounds.begin(), draft.sounds.end(),
                                       [&](const TimelineSound& s) { return s.id == *selectedSound_; }))
        setSelectedSound(std::nullopt);
    // Must follow the selection check, because keepsSolo reads the selected sound, and precede
    // reloadProgram, whose mix applies the solo. With no sounds left the solo also ends.
    if (std::none_of(draft.sounds.begin(), draft.sounds.end(), [&](const TimelineSound& s) { return keepsSolo(s); }))
        soloSound_.reset();
    draft_ = std::move(draft);
    ++draftRevision_;
    // The exported movie and the notice belong to the draft before this edit.
    exportedURL_.reset();
    notice_.reset();
    reloadProgram(*draft_, time);
    noCutsChanged();
    analyzeSounds();
    announce();
}

void TimelineStudio::noCutsChanged() {
    // Three states: no draft, cuts, no cuts. The reaction below runs only on the step to no cuts,
    // so further edits of an empty timeline do not repeat it.
    const std::optional<bool> now = draft_ ? std::optional<bool>(draft_->cuts.empty()) : std::nullopt;
    if (now == noCuts_) return;
    noCuts_ = now;
    if (now != true) return;
    cancelImport();
    showsCanvas_ = false;
    selectedLayer_.reset();
}

void TimelineStudio::reloadProgram(const TimelineDraft& draft, double time) {
    TimelineProgramRequest request;
    request.frames = draft.trimmedFrames();
    request.muted.reserve(draft.cuts.size());
    for (const TimelineCut& cut : draft.cuts) request.muted.push_back(cut.muted);
    request.library = host_.library();
    request.mix = soloMix(draft.mix());
    request.plan = draft.plan();
    // Unloading comes before the empty check, so removing the last cut leaves the player blank
    // instead of showing the old program.
    player_.unload();
    if (request.frames.empty()) return;
    // Frames trimmed to 2–5 s and 0–4 s make 7 s; a playhead at 9 is then held at 7, and a NaN or
    // infinite one goes to 0.
    double duration = 0;
    for (const Frame& frame : request.frames)
        if (frame.trim) duration += frame.trim->end - frame.trim->start;
    request.duration = duration;
    request.time = std::isfinite(time) ? std::clamp(time, 0.0, duration) : 0.0;
    player_.prepare(request);
}

// --- Ways out --------------------------------------------------------------------------------------

void TimelineStudio::keepTimeline() {
    if (!draft_ || exportTask_) return;
    // Taken from the draft without soloMix, so a solo is never written to the project.
    const TimelineMix mix = draft_->mix();
    try {
        host_.updateTimeline(draft_->cuts.toVector(), mix.levels, mix.sounds, draft_->canvas, mix.master);
    } catch (const std::exception& e) {
        // The host refused the timeline: the editor stays open with its draft intact, and the user
        // can try again.
        alertMessage_ = e.what();
        announce();
        return;
    }
    close();
}

void TimelineStudio::cancelEditing() {
    if (exportTask_) return;
    // Undo steps stand for unsaved edits. Playback stops before the question is shown, and closing
    // waits for answerDiscard.
    if (draft_ && !draft_->undo.empty()) {
        pausePreview();
        confirmsDiscard_ = true;
        announce();
        return;
    }
    close();
}

void TimelineStudio::answerDiscard(bool discard) {
    confirmsDiscard_ = false;
    if (discard)
        close();
    else
        announce();
}

void TimelineStudio::acknowledgeAlert() {
    alertMessage_.reset();
    if (!draft_)
        close();
    else
        announce();
}

// The same two conditions that keep cancelEditing from closing at once; change them together.
bool TimelineStudio::mayDismiss() const { return !exportTask_ && !(draft_ && !draft_->undo.empty()); }

void TimelineStudio::tearDown() {
    // The jobs are only told to stop here. The line stays open until the destructor, and the
    // opening's callbacks return when they see the cancelled token.
    cancelImport();
    player_.unload();
    if (exportTask_) exportTask_->token.cancel();
    if (opening_) opening_->token.cancel();
    analysis_.cancel();
    posterTask_.cancel();
}

}  // namespace kelmo
