/*
 * Edits a draft of crop and masks against a grade snapshot taken once at construction, and writes
 * it back to the studio on apply. Draft and time changes go through renderPreview, which works on
 * the renderer's queue and accepts a result only if it still matches the draft and time. Mask
 * tracking runs on its own queue and posts progress and results back to the main executor, where a
 * run ID and a token decide whether they count. Applying depends on the preview: the exact edited
 * grade must have been rendered first.
 */
#include "framing/views/FramingStudio.h"

#include "engine/sources/ClipNeighbours.h"
#include "engine/develop/FramingGeometry.h"
#include "engine/develop/MaskMotion.h"
#include "platform/core/Problem.h"
#include "platform/dispatch/QueueExecutor.h"
#include "records/FileKinds.h"
#include "studio/Studio.h"

#include <algorithm>
#include <cmath>

namespace kelmo {

namespace {

// A kept range must be longer than this many frames to be tracked.
constexpr double kTrackableFrames = 1.01;

}  // namespace

FramingStudio::FramingStudio(Studio& studio, bool masksMode, Options options, QObject* parent)
    : QObject(parent),
      studio_(studio),
      options_(std::move(options)),
      snapshot_(studio.currentGradeSnapshot()),
      masksMode_(masksMode),
      renderer_(options_.renderer ? options_.renderer : std::make_shared<FramingRenderer>(studio.main().clock())),
      trackingQueue_(options_.trackingQueue ? options_.trackingQueue : QueueExecutor::serial("Kelmo.tracking")),
      previewTask_(studio.main(), work_) {
    // Without a snapshot the draft starts from a default Grade, but snapshotCurrent() is then
    // false, so nothing renders or applies.
    draft_ = snapshot_ ? FramingDraft::of(snapshot_->frame.grade) : FramingDraft::of(Grade{});
    time_ = frameTime_ = studio.source() ? studio.source()->time : 0;
    connect(&studio_, &Studio::changed, this, &FramingStudio::announce);
    renderPreview();
}

// Closures posted to the main executor hold a raw this and test alive_ before using it, so alive_
// has to be cancelled here.
FramingStudio::~FramingStudio() {
    alive_.cancel();
    if (trackingTask_) trackingTask_->cancel();
    previewTask_.cancel();
    work_.close();
}

void FramingStudio::setDraft(FramingDraft draft) {
    draft_ = std::move(draft);
    renderPreview();
    announce();
}

void FramingStudio::setTime(double seconds) {
    time_ = seconds;
    renderPreview();
    announce();
}

void FramingStudio::setMasksMode(bool on) {
    masksMode_ = on;
    announce();
}

void FramingStudio::setShowGuides(bool on) {
    showGuides_ = on;
    announce();
}

void FramingStudio::clearMessage() {
    message_.reset();
    announce();
}

bool FramingStudio::snapshotCurrent() const { return snapshot_ && studio_.isGradeSnapshotCurrent(*snapshot_); }

std::string FramingStudio::versionLetter() const {
    return snapshot_ && snapshot_->frame.showsVersionB() ? "B" : "A";
}

std::string FramingStudio::cropSizeText() const {
    double w = 0, h = 0;
    const std::optional<Source>& source = studio_.source();
    // The source size wins; the snapshot image's extent is used only when either source dimension
    // is zero or no source exists. An infinite extent leaves 0 by 0.
    if (source && source->size.x > 0 && source->size.y > 0) {
        w = source->size.x;
        h = source->size.y;
    } else if (snapshot_) {
        const pixel::Rect extent = snapshot_->image.extent();
        if (!extent.isInfinite()) w = extent.width, h = extent.height;
    }
    const Engine::PixelSize crop = cropSize(draft_.framing, w, h);
    return std::to_string(static_cast<long long>(crop.width)) + " × " +
           std::to_string(static_cast<long long>(crop.height));
}

bool FramingStudio::isClip() const {
    const std::optional<Source>& source = studio_.source();
    return snapshot_ && isClipFile(snapshot_->frame.url.path()) && source && source->duration > 0;
}

// Returns start and end in seconds. A trim on the snapshot's frame takes precedence over the full
// source duration, and with neither the range is empty.
std::pair<double, double> FramingStudio::clipRange() const {
    if (snapshot_ && snapshot_->frame.trim) return {snapshot_->frame.trim->start, snapshot_->frame.trim->end};
    const std::optional<Source>& source = studio_.source();
    return {0, source ? source->duration : 0};
}

double FramingStudio::frameDuration() const {
    const std::optional<Source>& source = studio_.source();
    return clipFrameDuration(source ? source->frameRate : 0);
}

// Besides a real change, this needs a finished preview of precisely this grade and time. Moving
// from 2.0 s to 3.0 s therefore disables apply until the 3.0 s render lands. A running track also
// blocks it, since its result would replace a mask in the draft.
bool FramingStudio::canApply() const {
    if (!snapshotCurrent() || renderFailed_ || time_ != renderedTime_ || trackingTask_) return false;
    const Grade edited = draft_.editedGrade();
    return !(edited == draft_.grade) && renderedGrade_ && *renderedGrade_ == edited;
}

bool FramingStudio::addMaskAtCenter() {
    double w = 0, h = 0;
    if (snapshot_) {
        const pixel::Rect extent = snapshot_->image.extent();
        if (!extent.isInfinite()) w = extent.width, h = extent.height;
    }
    FramingDraft next = draft_;
    if (!next.addMask(0.5, 0.5, w, h)) return false;
    // Set directly rather than through setShowGuides, because setDraft below announces both
    // changes together.
    showGuides_ = true;
    setDraft(std::move(next));
    return true;
}

void FramingStudio::renderPreview() {
    const std::optional<Source>& source = studio_.source();
    if (!snapshotCurrent() || !source) return;
    const FrameEdit edit{draft_.editedGrade(), time_};
    if (previewTask_.key() && *previewTask_.key() == edit) return;  // that render runs or ran already
    renderFailed_ = false;
    FramingShot shot{snapshot_->frame, snapshot_->image, studio_.sharedLibrary()};
    std::shared_ptr<FramingRenderer> renderer = renderer_;
    // The source, shot and renderer are captured by value, so the queue's work doesn't read this
    // object's state.
    const Source decoded = *source;
    previewTask_.start<FramingPreview>(
        edit, renderer->queue(),
        [renderer, shot = std::move(shot), decoded, edit](const CancellationToken& token) {
            return renderer->render(shot, edit.grade, decoded, edit.time, token);
        },
        [this, edit](FramingPreview result) {
            // The draft, time or studio grade may have moved on during the render; a stale picture
            // must not overwrite the state canApply reads.
            if (!snapshotCurrent() || !(draft_.editedGrade() == edit.grade) || time_ != edit.time) return;
            preview_ = std::move(result.picture);
            renderedGrade_ = edit.grade;
            // The decoded frame's own time can differ from the requested one. Tracking starts from
            // frameTime_, while renderedTime_ keeps the request so it can be compared with time_.
            frameTime_ = result.actual;
            renderedTime_ = edit.time;
            announce();
        },
        [this](std::exception_ptr) {
            renderFailed_ = true;
            announce();
        });
}

// Checks everything again at the moment of writing: the snapshot is current, the draft began from
// its grade, and the rendered grade equals the edit. Success is judged by reading the studio's
// current frame back, not by the call to applyGrade alone.
bool FramingStudio::commitEdit(Studio& studio, const std::optional<GradeSnapshot>& snapshot,
                               const std::optional<Grade>& renderedGrade, const FramingDraft& draft) {
    const Grade edited = draft.editedGrade();
    if (!snapshot || !studio.isGradeSnapshotCurrent(*snapshot)) return false;
    if (!(snapshot->frame.grade == draft.grade)) return false;
    if (!renderedGrade || !(*renderedGrade == edited)) return false;
    if (edited == draft.grade) return false;
    studio.applyGrade(edited);
    const std::optional<Frame> now = studio.currentFrame();
    return now && now->url == snapshot->frame.url && now->grade == edited;
}

bool FramingStudio::apply() {
    if (!canApply()) return false;
    applying_ = true;
    announce();
    const bool landed = commitEdit(studio_, snapshot_, renderedGrade_, draft_);
    // On success applying_ stays true; only a failed commit resets it.
    if (!landed) {
        applying_ = false;
        announce();
    }
    return landed;
}

bool FramingStudio::canTrack() const {
    if (!isClip() || !options_.track) return false;
    const auto [start, end] = clipRange();
    // With a frame duration of 0.04 s the range must exceed 0.0404 s, so a single frame is refused
    // and two frames (0.08 s) pass. Written as a negation, it also refuses NaN.
    if (!(end - start > kTrackableFrames * frameDuration())) return false;
    return snapshotCurrent() && time_ == renderedTime_ && !renderFailed_ && !trackingTask_ && draft_.hasSelection();
}

void FramingStudio::startTracking() {
    if (!canTrack()) return;
    // A new ID for each run lets late callbacks from an earlier one be recognised and dropped.
    const Uuid run = Uuid::random();
    runID_ = run;
    progress_ = 0;
    const CancellationToken token;
    trackingTask_ = token;
    const LocalMask mask = *draft_.selectedMask();
    const Frame frame = snapshot_->frame;
    const double start = frameTime_;
    const std::int64_t index = draft_.selected;
    MainExecutor* main = &studio_.main();
    const CancellationToken alive = alive_;
    MaskTracker::Track track = options_.track;
    // Called from the tracking work, so it only posts; progress_ is changed on the main executor.
    MaskTracker::Progress progress = [this, main, alive, run](double fraction) {
        main->post([this, alive, run, fraction] {
            if (!alive.isCancelled()) reportProgress(run, fraction);
        });
    };
    work_.post(*trackingQueue_, [this, main, alive, track, progress, run, mask, frame, start, index, token] {
        std::optional<LocalMask> result;
        std::optional<std::string> failure;
        bool cancelled = token.isCancelled();
        if (!cancelled) {
            try {
                result = track(mask, frame, start, progress, token);
            } catch (const Cancelled&) {
                cancelled = true;
            } catch (const std::exception& e) {
                failure = e.what();
            } catch (...) {
                // An empty string still counts as a failure, because the optional is engaged; it
                // differs from nullopt.
                failure = std::string();
            }
        }
        main->post([this, alive, run, mask, start, index, token, result, failure, cancelled] {
            if (!alive.isCancelled()) finishTracking(run, mask, start, index, token, result, failure, cancelled);
        });
    });
    announce();
}

void FramingStudio::finishTracking(const Uuid& run, const LocalMask& mask, double start, std::int64_t index,
                                   const CancellationToken& token, std::optional<LocalMask> result,
                                   std::optional<std::string> failure, bool cancelled) {
    cancelled = cancelled || token.isCancelled();
    // The result replaces the mask only if the selection, the mask's content and the displayed
    // frame are all as they were at the start. If the user edited the mask meanwhile, the result
    // is dropped without a message.
    if (result && !cancelled && runID_ == run && snapshotCurrent() && draft_.selected == index &&
        draft_.hasSelection() && draft_.masks[std::size_t(index)] == mask && frameTime_ == start) {
        draft_.masks[std::size_t(index)] = *result;
        showGuides_ = true;
        renderPreview();
    } else if (failure && !cancelled && runID_ == run) {
        message_ = *failure;
    }
    // A superseded run must not clear the task of the run that replaced it.
    if (runID_ == run) trackingTask_.reset();
    announce();
}

void FramingStudio::reportProgress(const Uuid& run, double fraction) {
    // Progress only moves forward: after 0.4, a report of 0.3, another 0.4 or NaN is ignored.
    if (runID_ != run || !(fraction > progress_)) return;
    progress_ = fraction;
    announce();
}

void FramingStudio::stopTracking() {
    // Changing the ID disowns the run at once, even if its work takes time to notice the cancelled
    // token; its late progress and result no longer match.
    runID_ = Uuid::random();
    if (trackingTask_) trackingTask_->cancel();
    trackingTask_.reset();
    announce();
}

void FramingStudio::removeTracking() {
    // frameTime_ belongs to the requested time only once that render has landed, so the mask isn't
    // resolved while the preview lags behind the scrubber.
    if (trackingTask_ || time_ != renderedTime_ || !draft_.hasSelection()) return;
    FramingDraft next = draft_;
    next.masks[std::size_t(next.selected)] = resolved(*draft_.selectedMask(), frameTime_);
    setDraft(std::move(next));
}

}  // namespace kelmo
