/*
 * Lets a test run a TimelineStudio step by step on its own thread and see each state in between.
 * The editor's work waits in the two executors until settle() drains them, its services answer
 * from the maps in Editor, and FakeHost and FakePlayer answer from public fields and record the
 * calls they get. A test fills the project, calls make(), acts on the editor, settles, and reads
 * the draft and the records. The services hold a pointer to the Editor, so it must not be moved or
 * copied once made.
 */
#pragma once
// The timeline editor on a hand-run main thread and a hand-run worker, with a
// project, a player and media services made up by the test.
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Problem.h"
#include "platform/dispatch/ManualMainExecutor.h"
#include "timeline/editor/TimelineStudio.h"
#include "timeline/model/TimelineDraftFixtures.h"

namespace kelmo::test {

// A worker whose tasks run when the test says, on the test's thread.
class ManualWorker final : public Executor {
public:
    // Only queues: nothing runs inside the caller, so a test can look at the editor while its work
    // is still outstanding.
    void post(Task task) override { tasks_.push_back(std::move(task)); }
    // Also runs tasks that are posted while it is running, and returns how many ran, which
    // settle() uses to tell when nothing is left.
    std::size_t runPending() {
        std::size_t n = 0;
        while (!tasks_.empty()) {
            // The task leaves the queue before it runs, so it can post further tasks without
            // disturbing the entry being worked on.
            Task task = std::move(tasks_.front());
            tasks_.pop_front();
            task();
            ++n;
        }
        return n;
    }
    bool idle() const { return tasks_.empty(); }

private:
    std::deque<Task> tasks_;
};

// Stands in for the project. updateTimeline() only records what it is given and leaves session as
// it was, so a test that wants the project to change must set session itself.
class FakeHost final : public TimelineHost {
public:
    Session session;
    bool choosingShots = false;
    std::vector<Url> markedShots;
    std::set<std::string> missingLUTs;  // file names whose clip lacks its LUT
    std::string title = "Untitled project";
    std::optional<Url> project;
    std::optional<std::string> refusal;  // updateTimeline throws this
    struct Update {
        std::vector<TimelineCut> cuts;
        std::vector<TimelineLevel> levels;
        std::vector<TimelineSound> sounds;
        TimelineCanvas canvas;
        double master = 1;
    };
    // One entry for each accepted update, held as copies, so later edits of the draft do not alter
    // what was recorded.
    std::vector<Update> updates;
    std::vector<std::vector<Url>> grants;
    std::optional<Url> folder;  // what the export folder panel answers
    int folderQuestions = 0;

    const Session& album() const override { return session; }
    bool choosing() const override { return choosingShots; }
    std::vector<Url> marked() const override { return markedShots; }
    SharedCubeLibrary library() const override { return std::make_shared<const Engine::CubeLibrary>(); }
    // Compares the file name alone, so clips with the same name in different folders count as
    // missing together.
    bool isMissingLUT(const Frame& frame) const override {
        return missingLUTs.contains(frame.url.lastPathComponent());
    }
    std::string projectTitle() const override { return title; }
    std::optional<Url> projectURL() const override { return project; }
    void updateTimeline(const std::vector<TimelineCut>& cuts, const std::vector<TimelineLevel>& levels,
                        const std::vector<TimelineSound>& sounds, const TimelineCanvas& canvas,
                        double master) override {
        // Thrown before the recording, so a refused update leaves no entry in updates.
        if (refusal) throw Problem(*refusal);
        updates.push_back({cuts, levels, sounds, canvas, master});
    }
    void rememberFileAccess(const std::vector<Url>& urls, bool) override { grants.push_back(urls); }
    std::optional<Url> exportFolder(const ExportDestination&, bool) override {
        // Counted even when folder is empty and the answer is therefore none.
        ++folderQuestions;
        return folder;
    }
};

// A player that keeps a time within its duration and records what it was asked.
class FakePlayer final : public TimelinePreview {
public:
    // length stays 0 until prepare(). Before that each seek ends at 0 and playback cannot start.
    double now = 0, length = 0;
    bool isPlaying = false;
    std::optional<std::string> problem;
    int unloads = 0, stills = 0, stops = 0;
    std::vector<TimelineProgramRequest> prepared;
    std::vector<TimelineMix> mixes;
    std::vector<std::optional<TimelinePlan>> plans;

    double time() const override { return now; }
    bool playing() const override { return isPlaying; }
    std::optional<std::string> issue() const override { return problem; }
    // Seeking also pauses. With a length of 4, a seek to 5 gives 4 and one to -1 gives 0. Values
    // that are not finite go to 0, since a NaN would pass through std::clamp unchanged and
    // infinity would become the end.
    void seek(double t) override {
        isPlaying = false;
        now = std::isfinite(t) ? std::clamp(t, 0.0, length) : 0;
    }
    // With no length the result is false whichever state it was in.
    void togglePlayback() override { isPlaying = !isPlaying && length > 0; }
    void stopPlayback() override {
        isPlaying = false;
        ++stops;
    }
    void refreshStill() override { ++stills; }
    void unload() override {
        ++unloads;
        isPlaying = false;
        now = 0;
        length = 0;
    }
    // Takes the time as requested, without clamping, and overwrites now. A test must therefore set
    // its own playhead after make(), not before.
    void prepare(const TimelineProgramRequest& request) override {
        prepared.push_back(request);
        length = request.duration;
        now = request.time;
    }
    // Plans and mixes are kept in lists apart from prepared, and do not move the time, so a test
    // can tell by the list that grew how an edit reached the player. A plan of none is recorded
    // too.
    void setPlan(const std::optional<TimelinePlan>& plan) override { plans.push_back(plan); }
    void updateMix(const TimelineMix& mix) override { mixes.push_back(mix); }
};

// The editor over a project of clips whose facts the test gives.
struct Editor {
    ManualMainExecutor main;
    ManualWorker worker;
    FakeHost host;
    FakePlayer player;
    std::unordered_map<Url, TimelineMedia> media;         // what probing finds
    std::unordered_map<Url, std::string> probeFailures;   // probing throws these
    std::unordered_map<Url, AudioAnalysis> sounds;        // what analysing finds
    std::vector<Url> analysed;                            // every analysis asked for, in order
    std::function<void(const Url&)> duringAnalysis;       // runs inside each analysis
    std::vector<TimelineMovieOrder> exports;
    std::function<void(const TimelineMovieOrder&, const std::function<void(double)>&, const CancellationToken&)>
        exporter;
    // Declared after the executors, the host, the player and the maps because it uses them:
    // members are destroyed in reverse order, so the editor goes first.
    std::unique_ptr<TimelineStudio> editor;
    int dismissals = 0;

    // Adds a clip to the project (and what probing it gives).
    Frame addClip(const std::string& name, double duration, double fps = 25, bool hasAudio = true,
                  MediaSize size = {1920, 1080}) {
        Frame frame{clipUrl(name)};
        TimelineMedia m = clipMedia(name, duration, fps, hasAudio, size);
        // Puts the project's own frame in place of the one clipMedia() made, so that the media and
        // the session item agree.
        m.frame = frame;
        media[frame.url] = m;
        host.session.items.push_back(frame);
        return frame;
    }
    // Adds no media, so probing a photo would fail with "No playable frames".
    void addPhoto(const std::string& name) { host.session.items.push_back(Frame{Url::fromFilePath("/photos/" + name)}); }
    // Only makes the analysis of this file succeed. It puts no sound on the timeline: for that the
    // test fills session.audioMix before opening or calls addAudio(). The returned Url is the key
    // to use.
    Url addSound(const std::string& name, double duration, std::vector<double> hits = {}) {
        AudioAnalysis a;
        a.duration = duration;
        a.hits = std::move(hits);
        sounds[soundUrl(name)] = a;
        return soundUrl(name);
    }

    TimelineEditorServices services() {
        TimelineEditorServices s;
        s.probe = [this](const Frame& frame, const CancellationToken&) {
            // Looked up first, so a failure set for a clip wins over the media that addClip()
            // stored for it.
            if (auto f = probeFailures.find(frame.url); f != probeFailures.end()) throw Problem(f->second);
            auto found = media.find(frame.url);
            if (found == media.end()) throw Problem("No playable frames in " + frame.url.lastPathComponent() + ".");
            TimelineMedia m = found->second;
            m.frame = frame;
            return m;
        };
        // The order matters. The request is recorded, then the hook runs, and only then is the
        // token checked, so a hook that cancels stops the very file it was called for. That file
        // is in analysed but gives no result.
        s.analyze = [this](const Url& url, const CancellationToken& token) {
            analysed.push_back(url);
            if (duringAnalysis) duringAnalysis(url);
            if (token.isCancelled()) throw Cancelled{};
            auto found = sounds.find(url);
            if (found == sounds.end()) throw Problem("No audio track in " + url.lastPathComponent() + ".");
            return found->second;
        };
        s.exportMovie = [this](const TimelineMovieOrder& order, const std::function<void(double)>& progress,
                               const CancellationToken& token) {
            exports.push_back(order);
            // With no exporter set, the order is recorded and the export ends normally at once,
            // without any progress.
            if (exporter) exporter(order, progress, token);
        };
        s.writable = [](const std::string&) { return true; };
        return s;
    }

    // Makes the editor; `open` also runs the opening to its end.
    TimelineStudio& make(bool open = true) {
        TimelineStudio::Options options;
        options.services = services();
        options.worker = &worker;
        editor = std::make_unique<TimelineStudio>(host, player, main, std::move(options));
        editor->setDismissHandler([this] { ++dismissals; });
        if (open) {
            editor->prepareDraft();
            settle();
        }
        return *editor;
    }
    // Runs the worker and the main thread until neither has anything left.
    void settle() {
        // A worker task may post to the main thread and the other way round, so one pass is not
        // enough. The operands of the sum may run in either order, so nothing should rely on which
        // thread goes first. The limit ends the loop if the two keep feeding each other.
        for (int i = 0; i < 1000; ++i) {
            const std::size_t ran = worker.runPending() + main.runPending();
            if (ran == 0) return;
        }
    }
    // Needs a draft, so it is valid only once the opening has run.
    const TimelineDraft& draft() const { return *editor->draft(); }
};

}  // namespace kelmo::test
