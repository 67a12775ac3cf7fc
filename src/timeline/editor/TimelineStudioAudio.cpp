// Sound analyses of the draft's recordings, adding sound files at the playhead,
// reconnecting a recording, and opening a project clip the draft has not probed:
// the editor's one media task and the analysis pass beside it.
#include <algorithm>

#include "platform/core/Problem.h"
#include "platform/media/MediaErrors.h"
#include "records/FileKinds.h"
#include "timeline/editor/TimelineJobs.h"
#include "timeline/editor/TimelineStudio.h"

namespace kelmo {

// Collects the sources that have no entry in analyses_ yet and analyzes them as a chain of jobs:
// each job's answer stores its result and then starts the next, so only one recording is analyzed
// at a time.
void TimelineStudio::analyzeSounds() {
    const std::vector<Url> sources = soundSources();
    std::vector<Url> missing;
    for (const Url& url : sources)
        if (!analyses_.contains(url)) missing.push_back(url);
    auto analyze = options_.services.analyze;
    Executor* worker = options_.worker;
    std::shared_ptr<MainLine> line = line_;
    // The pass is keyed by the full source list, while its work covers only the sources missing
    // when it was set up. With sources A, B and C and an analysis for B, the chain visits A and
    // then C.
    analysis_.update(sources, [this, missing, analyze, worker, line](const CancellationToken& token) {
        if (missing.empty() || !analyze) return;
        // One recording after the other; each answer comes back on its own, so a
        // cancelled pass keeps what it found before.
        auto step = std::make_shared<std::function<void(std::size_t)>>();
        *step = [this, missing, analyze, worker, line, token, step](std::size_t i) {
            // Ends the chain, either past the last recording or once this pass is cancelled.
            if (i >= missing.size() || token.isCancelled()) return;
            const Url url = missing[i];
            runJob<AudioAnalysis>(
                *worker, line, token, [analyze, url](const CancellationToken& t) { return analyze(url, t); },
                [this, url, i, step](JobOutcome<AudioAnalysis> outcome) {
                    // Returning here without calling step again stops the whole chain, not just
                    // this recording.
                    if (outcome.cancelled) return;
                    if (outcome.value) {
                        // The revision rises with the table, and a recording that had been marked
                        // unavailable loses that mark as soon as it can be analyzed.
                        analyses_[url] = std::move(*outcome.value);
                        ++analysesRevision_;
                        unavailableRecordings_.erase(url);
                    } else if (!isCancellation(outcome.failure)) {
                        // Reached for real failures only; a failure that is itself a cancellation
                        // leaves the recording unmarked. In both cases the chain goes on with the
                        // next recording.
                        unavailableRecordings_.insert(url);
                        notice_ = "Select " + url.lastPathComponent() + " to reconnect its audio.";
                    }
                    announce();
                    (*step)(i + 1);
                });
        };
        (*step)(0);
    });
}

// Runs body as the editor's one media task. The raised generation goes with it, so its answer can
// be told from that of a later task: if task 4 is followed by task 5, a late answer carrying 4 no
// longer counts as current. Callers refuse to start while importTask_ is set.
void TimelineStudio::startImport(std::function<void(const CancellationToken&, std::uint64_t)> body) {
    importTask_ = EditorJob{CancellationToken(), ++generation_};
    // A copy, because announce or body may lead to importTask_ being reset while the token and
    // generation are still needed here.
    const EditorJob job = *importTask_;
    announce();
    body(job.token, job.generation);
}

// Does nothing for a generation that is no longer current, so a late answer can't clear the task
// that replaced its own.
void TimelineStudio::endImport(std::uint64_t generation) {
    if (!importCurrent(generation)) return;
    importTask_.reset();
    announce();
}

// Only requests the stop. Until the job answers, importTask_ stays set and new adds and reconnects
// are refused.
void TimelineStudio::cancelImport() {
    if (!importTask_) return;
    // The task clears itself when its answer comes back.
    importTask_->token.cancel();
}

bool TimelineStudio::acceptDrop(const std::vector<Url>& urls) {
    // Repeats the conditions addAudio checks, so true means the add was really started. The kind
    // of file is not checked here: a drop of unsupported files returns true and is answered later
    // by an alert.
    if (exportTask_ || importTask_ || !draft_ || draft_->cuts.empty() || urls.empty()) return false;
    addAudio(urls);
    return true;
}

namespace {
// What the add task found for one file: its analysis, or the problem to show.
struct AddedFile {
    Url url;
    std::optional<AudioAnalysis> analysis;  // newly made or taken from the table
    // A file that reaches the outcome list has either this or an analysis, so the answer may
    // dereference analysis once it has ruled out a problem.
    std::optional<std::string> problem;
};
struct AddOutcome {
    std::vector<AddedFile> files;
    // Set by the work itself when it stops partway; the files finished before that are still in
    // the list.
    bool cancelled = false;
};
}  // namespace

// Analyzes the files in one job and places the resulting sounds in the mix. The answer stores the
// analyses and builds the sounds, then finishAddAudio decides whether they still go into the
// draft.
void TimelineStudio::addAudio(const std::vector<Url>& urls) {
    if (exportTask_ || importTask_ || urls.empty() || !draft_ || draft_->cuts.empty()) return;
    pausePreview();
    // File access is remembered only for supported local files; the others stay in urls so that
    // the job can report each of them by name.
    std::vector<Url> grants;
    for (const Url& url : urls)
        if (url.isFileURL() && isSoundFile(url.path())) grants.push_back(url);
    if (!grants.empty()) host_.rememberFileAccess(grants, false);
    const double time = playhead();
    // A playhead at the end, within kEndSlack, places the sounds at the start instead. In a 30
    // second draft, a playhead at 12 gives 12 and one at 30 gives 0. The place is fixed now and
    // doesn't follow a playhead that moves during the analysis.
    const double placement = time >= draft_->duration - kEndSlack ? 0.0 : time;
    // The job reads this copy of the table, so it never touches analyses_ while the editor may be
    // changing it.
    const auto known = analyses_;
    auto analyze = options_.services.analyze;
    startImport([this, urls, placement, known, analyze](const CancellationToken& token, std::uint64_t generation) {
        runJob<AddOutcome>(
            *options_.worker, line_, token,
            [urls, known, analyze](const CancellationToken& t) {
                AddOutcome outcome;
                for (const Url& url : urls) {
                    if (t.isCancelled()) {
                        outcome.cancelled = true;
                        return outcome;
                    }
                    AddedFile file{url, std::nullopt, std::nullopt};
                    if (!url.isFileURL() || !isSoundFile(url.path())) {
                        file.problem = "Unsupported audio file \u00b7 " + url.lastPathComponent();
                        // One bad file doesn't end the batch; its problem takes its place in the
                        // list and the loop moves on.
                        outcome.files.push_back(std::move(file));
                        continue;
                    }
                    if (auto found = known.find(url); found != known.end()) {
                        file.analysis = found->second;
                    } else {
                        try {
                            if (!analyze) throw Problem(MediaErrors::noAudioTrack(url.lastPathComponent()));
                            file.analysis = analyze(url, t);
                        } catch (const Cancelled&) {
                            // Handled apart from the general catch below: a cancellation ends the
                            // batch, while any other failure counts against this file alone.
                            outcome.cancelled = true;
                            return outcome;
                        } catch (const std::exception& e) {
                            file.problem = e.what();
                        }
                    }
                    outcome.files.push_back(std::move(file));
                }
                // Catches a cancel that arrived during the last file, after the check at the top
                // of the loop.
                outcome.cancelled = t.isCancelled();
                return outcome;
            },
            [this, generation, placement](JobOutcome<AddOutcome> done) {
                std::vector<TimelineSound> sounds;
                std::vector<std::string> problems;
                // Three ways to count as cancelled: the job was, it gave no value, or the work
                // stopped itself partway.
                const bool cancelled = done.cancelled || !done.value || done.value->cancelled;
                if (done.value) {
                    for (AddedFile& file : done.value->files) {
                        if (file.problem) {
                            problems.push_back(*file.problem);
                            continue;
                        }
                        // Every analysis made stays, also when the add is cancelled.
                        analyses_[file.url] = *file.analysis;
                        ++analysesRevision_;
                        unavailableRecordings_.erase(file.url);
                        TimelineSound sound;
                        // The whole recording is used, from 0 to its analyzed duration. All files
                        // of one add get the same offset, so two files added at 12 seconds both
                        // start there and overlap.
                        sound.source = file.url;
                        sound.offset = placement;
                        sound.start = 0;
                        sound.end = file.analysis->duration;
                        sound.level = TimelineLevel{0.35, 0, 0};
                        sound.role = TimelineRole::music;
                        sound.ducking = true;
                        if (sound.isValid())
                            sounds.push_back(std::move(sound));
                        else
                            problems.push_back("Check the length of " + file.url.lastPathComponent() + ".");
                    }
                }
                finishAddAudio(generation, placement, std::move(sounds), std::move(problems), cancelled);
            });
    });
}

void TimelineStudio::finishAddAudio(std::uint64_t generation, double placement, std::vector<TimelineSound> sounds,
                                    std::vector<std::string> problems, bool cancelled) {
    // A stale answer must change neither the draft nor the alert, nor end the task that is now
    // running.
    if (!importCurrent(generation)) return;
    if (cancelled) return endImport(generation);
    if (!sounds.empty() && draft_ && !draft_->cuts.empty()) {
        // Starts from the draft as it is now, not as it was when the add began, so edits made
        // during the analysis are kept.
        TimelineDraft draft = *draft_;
        TimelineMix mix = draft.mix();
        const Uuid first = sounds.front().id;
        mix.sounds.insert(mix.sounds.end(), sounds.begin(), sounds.end());
        if (!exportTask_ && draft.applyMix(mix.levels, mix.sounds, mix.master, true, playhead())) {
            selectSound(first);
            // Refreshes at the place of the new sounds, not at the playhead: after an add made at
            // the end of the draft, that is 0.
            refreshAfterEdit(std::move(draft), placement);
        }
    }
    if (!problems.empty()) {
        std::string text;
        // Shows the first kShownProblems problems, one per line, and drops the rest. The alert
        // also appears when other files of the same add went in.
        for (std::size_t i = 0; i < problems.size() && i < kShownProblems; ++i) {
            if (i) text += "\n";
            text += problems[i];
        }
        alertMessage_ = text;
    }
    endImport(generation);
}

// Analyzes the replacement first and changes the draft only when that succeeds, since
// replaceRecording needs the new duration.
void TimelineStudio::reconnectRecording(const Url& recording, const Url& replacement) {
    if (exportTask_ || importTask_) return;
    pausePreview();
    host_.rememberFileAccess({replacement}, false);
    auto analyze = options_.services.analyze;
    startImport([this, recording, replacement, analyze](const CancellationToken& token, std::uint64_t generation) {
        runJob<AudioAnalysis>(
            *options_.worker, line_, token,
            [analyze, replacement](const CancellationToken& t) {
                if (!analyze) throw Problem(MediaErrors::noAudioTrack(replacement.lastPathComponent()));
                return analyze(replacement, t);
            },
            [this, generation, recording, replacement](JobOutcome<AudioAnalysis> outcome) {
                if (!importCurrent(generation)) return;
                if (outcome.cancelled) return endImport(generation);
                if (!outcome.value) {
                    if (!isCancellation(outcome.failure)) alertMessage_ = describeFailure(outcome.failure);
                    return endImport(generation);
                }
                // The recording may have left the draft while the job ran. Then nothing is
                // replaced, and the new analysis is not stored either.
                const bool used = draft_ && std::any_of(draft_->sounds.begin(), draft_->sounds.end(),
                                                        [&](const TimelineSound& s) { return s.source == recording; });
                if (used && !exportTask_) {
                    TimelineDraft draft = *draft_;
                    try {
                        // Comes before the table is touched: if it throws, the copy is dropped,
                        // and draft_ and analyses_ stay as they were. It also has to read the
                        // duration before the analysis is moved out.
                        draft.replaceRecording(recording, replacement, outcome.value->duration, playhead());
                        unavailableRecordings_.erase(replacement);
                        analyses_[replacement] = std::move(*outcome.value);
                        ++analysesRevision_;
                        refreshAfterEdit(std::move(draft), playhead());
                    } catch (const std::exception& e) {
                        alertMessage_ = e.what();
                    }
                }
                endImport(generation);
            });
    });
}

// Probes the clip as the media task, registers the result with the draft and then adds the clip as
// a cut or a layer. It makes no check for a running task itself; addClip does that before calling.
void TimelineStudio::openOriginal(const Frame& clip, bool asLayer) {
    auto probe = options_.services.probe;
    startImport([this, clip, asLayer, probe](const CancellationToken& token, std::uint64_t generation) {
        runJob<TimelineMedia>(
            *options_.worker, line_, token,
            [probe, clip](const CancellationToken& t) {
                // The built-in probe stands in when no probe service is set.
                return probe ? probe(clip, t) : TimelineMedia::probe(clip, t);
            },
            [this, generation, clip, asLayer](JobOutcome<TimelineMedia> outcome) {
                if (!importCurrent(generation)) return;
                if (outcome.cancelled) return endImport(generation);
                if (!outcome.value) {
                    if (!isCancellation(outcome.failure))
                        alertMessage_ = "Unable to open " + clip.url.lastPathComponent() +
                                        ". Check the original and try again.";
                    return endImport(generation);
                }
                // The media task ends before the clip is added, so the add is not refused.
                importTask_.reset();
                if (draft_) {
                    // Goes into draft_ directly, because addVideoLayer and applyCutAction work on
                    // a copy taken from it and must find the media there. The media stays
                    // registered even if the add is then refused.
                    draft_->addMedia(*outcome.value);
                    ++draftRevision_;
                    if (asLayer)
                        addVideoLayer(clip.url);
                    else
                        applyCutAction(TimelineDraft::Action::add(clip.url));
                }
                // Needed even when the add changes nothing, since importTask_ was cleared above
                // without an announcement.
                announce();
            });
    });
}

}  // namespace kelmo
