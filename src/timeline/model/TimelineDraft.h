#pragma once
// The editable working copy of a project's timeline: the cuts of the main video
// track, the sounds, the master level and the canvas, the probed facts of every clip
// it uses, three fields derived from the cuts, and its own undo and redo stacks. A
// plain value: nothing in it refers to the document. Every edit either changes the
// draft and says so, or leaves it exactly as it was; none throws except
// replaceRecording and validate, whose messages the editor shows.
//
// The cuts are a PersistentVector, so an undo snapshot shares every cut that did not
// change with the draft and with the other snapshots: eighty snapshots of a long
// timeline cost little more than one list.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/PersistentVector.h"
#include "platform/core/Url.h"
#include "platform/dispatch/Cancellation.h"
#include "platform/media/MediaTrack.h"
#include "projects/Session.h"
#include "records/Frame.h"
#include "records/Uuid.h"
#include "timeline/model/ClipMotion.h"
#include "timeline/model/TimelineCanvas.h"
#include "timeline/model/TimelineMix.h"

namespace kelmo {

class ThreadPool;

// The facts of one clip that only its file can give, with the project's record of it.
struct TimelineMedia {
    Frame frame;                 // the clip record as it was when probed; key = frame.url
    double duration = 0;         // seconds, finite and above 0
    double frameDuration = 0;    // 1 / nominal rate (1/30 without one), at most duration
    MediaSize size;              // display size, turned, then cut by the grade's crop
    bool hasAudio = false;

    friend bool operator==(const TimelineMedia&, const TimelineMedia&) = default;

    // Opens the clip and reads its facts. Throws Problem "No playable frames in …"
    // for a file without a positive duration or a video track; the media layer's own
    // errors (unreadable, Cancelled) pass through.
    static TimelineMedia probe(const Frame& frame, const CancellationToken& cancel = CancellationToken::none());

    // One frame of the clip: the track's frame duration (1/30 s without a usable
    // rate), never longer than the clip.
    static double frameDurationFor(const MediaTrack& video, double duration);

    using Prober = std::function<TimelineMedia(const Frame&, const CancellationToken&)>;
    // Probes every frame on the shared pool, at most four at a time, each under a
    // child token of `cancel`. The first failure cancels and awaits the others and is
    // thrown: Cancelled unchanged, anything else as "Can’t open …". Blocks the
    // caller, which must not be a worker of `pool`.
    static std::unordered_map<Url, TimelineMedia> probeAll(const std::vector<Frame>& frames,
                                                           const CancellationToken& cancel,
                                                           const Prober& prober = {}, ThreadPool* pool = nullptr);
};

using TimelineMediaTable = std::unordered_map<Url, TimelineMedia>;

// What the player and the exporter need to draw the canvas.
struct TimelinePlan {
    TimelineCanvas canvas;
    std::unordered_map<Url, Frame> frames;  // each layer's clip record, by source
    MediaSize size;                          // the first cut's display size
    std::size_t cutCount = 0;
    std::map<std::size_t, ClipMotion> motions;

    // The cut's stored motion, else the default motion (centred, fitted, opaque).
    ClipMotion motion(std::size_t cutIndex) const;
};

// What the inspector edits at the playhead: the selected layer, or the cut under it.
struct TimelineTarget {
    std::size_t index = 0;              // the cut under the playhead
    std::optional<VideoLayer> layer;
    TimelineMedia media;
    ClipMotion motion;
    double offset = 0;
    double start = 0;
    double end = 0;
    double time = 0;  // source second at which a keyframe set now is placed

    // The motion with `pose` set at `time`: the static pose without keys, else the
    // key on this frame (within 0.49 of a frame), else a new key in time order.
    ClipMotion applyingPose(const LayerPose& pose) const;
};

// The motions of the cuts that have one, by cut index. It points into the cuts'
// own immutable elements instead of copying each motion, so that rebuilding it after
// a split of a long timeline costs one small entry per moving cut. The draft rebuilds
// it whenever its cuts change, and a copied draft shares those elements, so the
// entries stay valid for as long as the draft that holds them.
class CutMotions {
public:
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    std::size_t count(std::size_t index) const { return find(index) ? 1 : 0; }
    // The motion of the cut at `index`, or null.
    const ClipMotion* find(std::size_t index) const;
    const ClipMotion& at(std::size_t index) const;
    // Every entry as a value table, for readers on other threads.
    std::map<std::size_t, ClipMotion> copy() const;

    void clear() { entries_.clear(); }
    // Entries are added in increasing index order by the rebuild.
    void append(std::size_t index, const ClipMotion* motion) { entries_.emplace_back(index, motion); }
    void set(std::size_t index, const ClipMotion* motion);
    void erase(std::size_t index);

private:
    std::vector<std::pair<std::size_t, const ClipMotion*>> entries_;
};

struct TimelineDraft {
    static constexpr std::size_t kUndoLimit = 80;
    // How far a cut may end past its clip, and a layer past its clip, in seconds.
    static constexpr double kCutEndSlack = 0.0001;
    static constexpr double kLayerEndSlack = 0.00001;
    // How far short of one frame a cut or a layer may be.
    static constexpr double kFrameSlack = 0.00001;

    struct State {
        TimelineCanvas canvas;
        std::vector<TimelineSound> sounds;
        double master = 1;
        PersistentVector<TimelineCut> cuts;
        double playhead = 0;
    };

    struct Action {
        enum class Kind { move, add, trim, split, duplicate, remove, toggleMute, restore };
        Kind kind = Kind::split;
        std::size_t destination = 0;  // move
        Url url;                      // add
        bool startEdge = false;       // trim
        double time = 0;              // trim: requested source second of the edge

        static Action move(std::size_t destination) { Action a; a.kind = Kind::move; a.destination = destination; return a; }
        static Action add(Url url) { Action a; a.kind = Kind::add; a.url = std::move(url); return a; }
        static Action trim(bool startEdge, double time) {
            Action a; a.kind = Kind::trim; a.startEdge = startEdge; a.time = time; return a;
        }
        static Action of(Kind kind) { Action a; a.kind = kind; return a; }
    };

    struct SoundAction {
        enum class Kind { move, restoreFull, split, duplicate, remove, toggleMute, trimToEnd };
        Kind kind = Kind::remove;
        double value = 0;  // move: the offset asked for; restoreFull: the recording's length

        static SoundAction move(double offset) { return {Kind::move, offset}; }
        static SoundAction restoreFull(double length) { return {Kind::restoreFull, length}; }
        static SoundAction of(Kind kind) { return {kind, 0}; }
    };

    enum class LayerAction { remove, duplicate, split, toggleHidden, bringForward, sendBackward, moveToPlayhead };

    TimelineMediaTable media;
    CutMotions motions;  // derived
    TimelineCanvas canvas;
    PersistentVector<TimelineCut> cuts;
    std::vector<double> starts;  // derived
    double duration = 0;         // derived
    std::vector<TimelineSound> sounds;
    double master = 1;
    std::vector<State> undo;
    std::vector<State> redo;

    // Draft and undo.
    void reindex();
    void pushUndo(double playhead);
    std::optional<double> undoRedo(bool back, double playhead);
    TimelineMix mix() const;
    bool setCanvas(const TimelineCanvas& canvas, bool pushUndo, double playhead);
    bool setMotion(const ClipMotion& motion, std::ptrdiff_t index, bool pushUndo, double playhead);
    std::optional<std::size_t> cutIndex(double time) const;
    std::optional<double> locate(double time) const;
    std::vector<Frame> trimmedFrames() const;
    std::optional<TimelinePlan> plan() const;
    std::optional<TimelineTarget> target(double playhead, const std::optional<Uuid>& layer) const;
    static std::string timecode(double seconds, bool hundredths);
    static bool cutFits(const TimelineCut& cut, const TimelineMedia& media);
    bool canvasFits(const TimelineCanvas& canvas) const;
    void addMedia(const TimelineMedia& media);
    const TimelineMedia* mediaFor(const Url& url) const;

    // Probing and validation.
    static std::vector<Frame> neededClips(const std::vector<Frame>& clips, const std::vector<Url>& chosen,
                                          const std::optional<std::vector<TimelineCut>>& savedCuts,
                                          const std::optional<TimelineCanvas>& savedCanvas);
    // Builds a draft only when every cut, layer, motion and level fits the media;
    // otherwise throws Problem with the first failing rule's sentence.
    static TimelineDraft validate(const std::vector<TimelineCut>& cuts, const TimelineMediaTable& media,
                                  const std::optional<TimelineMix>& mix, const std::optional<TimelineCanvas>& canvas);

    // Cut actions: the timeline second to show next, or none when nothing changed.
    std::optional<double> apply(const Action& action, std::optional<std::size_t> index, double playhead);

    // Sound and layer actions.
    bool applyMix(const std::vector<TimelineLevel>& levels, const std::vector<TimelineSound>& sounds, double master,
                  bool record, double playhead);
    std::optional<Uuid> applySound(const SoundAction& action, const Uuid& id, double playhead);
    void replaceRecording(const Url& oldSource, const Url& newSource, double newLength, double playhead);
    std::optional<Uuid> detachAudio(double playhead);
    std::optional<Uuid> addVideoLayer(const Url& source, double playhead);
    std::optional<Uuid> applyLayer(LayerAction action, const Uuid& id, double playhead);
    bool canSplitLayer(const VideoLayer& layer, double time) const;

    // Cut to the beat: the number of cuts shortened so each ends on a beat.
    int trimToBeats(const std::vector<double>& beats, double playhead);

private:
    State snapshot(double playhead) const;
    void restore(State state);
    // Pushes when asked to, or when there is no step to join (empty undo, or a redo
    // waiting).
    void pushUndoUnlessJoining(bool record, double playhead);
};

// A cut's level; none stands for volume 1 without fades.
inline TimelineLevel cutLevel(const TimelineCut& cut) { return cut.sound.value_or(TimelineLevel{}); }

// The level with its fades shared out in proportion when together they exceed
// `length`; none when it is plain (volume 1, no fades).
std::optional<TimelineLevel> fittedLevel(TimelineLevel level, double length);
// Only the sharing-out step, for sounds, which always keep a level.
TimelineLevel fitFades(TimelineLevel level, double length);
// A requested source second on the clip's frame grid; within half a frame of the end
// it is the end itself.
double snapToFrame(double time, double duration, double frameDuration);

}  // namespace kelmo
