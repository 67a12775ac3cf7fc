#pragma once
// The model of the crop and masks sheet: a private draft of the current shot's crop
// and straighten and local masks, taken from the studio's snapshot when the sheet
// opens, its live preview, the tracking of the selected mask through a clip and
// Apply, which hands the finished grade to the studio as one undo step. Nothing
// reaches the document before Apply.
//
// Main thread only. Previews render on the renderer's queue and tracking runs on
// "Kelmo.tracking"; both hand their results back to the main thread, where they are
// kept only while they still fit the draft, the time and the run. Destroying the
// model cancels both, applies nothing they still deliver and waits for the one under
// way to stop (at its next check), so none reports to a main executor that is gone.
#include <QObject>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/sources/Source.h"
#include "framing/FramingDraft.h"
#include "framing/FramingRenderer.h"
#include "framing/MaskTracker.h"
#include "platform/dispatch/Cancellation.h"
#include "platform/dispatch/KeyedTask.h"
#include "platform/dispatch/TaskScope.h"
#include "platform/pixel/Bitmap.h"
#include "projects/GradeSnapshot.h"
#include "records/Uuid.h"

namespace kelmo {

class Studio;

// One preview render: the grade shown and the time asked.
struct FrameEdit {
    Grade grade;
    double time = 0;
    friend bool operator==(const FrameEdit&, const FrameEdit&) = default;
};

class FramingStudio : public QObject {
    Q_OBJECT

public:
    struct Options {
        // Follows a mask through the clip; required for tracking (MaskTracker::track in
        // the application, a fake in tests). Empty: Track does nothing.
        MaskTracker::Track track;
        // Where tracking runs; none: the serial queue "Kelmo.tracking".
        std::shared_ptr<Executor> trackingQueue;
        // The preview renderer; none: one over the clip file, timed by the main clock.
        std::shared_ptr<FramingRenderer> renderer;
    };

    FramingStudio(Studio& studio, bool masksMode, Options options, QObject* parent = nullptr);
    ~FramingStudio() override;

    // --- State ---------------------------------------------------------------------------
    const std::optional<GradeSnapshot>& snapshot() const { return snapshot_; }
    const FramingDraft& draft() const { return draft_; }
    bool masksMode() const { return masksMode_; }
    bool showGuides() const { return showGuides_; }
    const std::optional<pixel::Bitmap>& preview() const { return preview_; }
    const std::optional<Grade>& renderedGrade() const { return renderedGrade_; }
    bool renderFailed() const { return renderFailed_; }
    bool applying() const { return applying_; }
    double time() const { return time_; }
    double renderedTime() const { return renderedTime_; }
    double frameTime() const { return frameTime_; }
    double progress() const { return progress_; }
    const Uuid& runID() const { return runID_; }
    bool tracking() const { return trackingTask_.has_value(); }
    const std::optional<std::string>& message() const { return message_; }
    FramingRenderer& renderer() const { return *renderer_; }

    // --- What the views change ---------------------------------------------------------
    // Each starts the preview again when the draft's grade or the time changed.
    void setDraft(FramingDraft draft);
    template <class Change>
    void editDraft(Change&& change) {
        FramingDraft next = draft_;
        std::forward<Change>(change)(next);
        setDraft(std::move(next));
    }
    void setTime(double seconds);
    void setMasksMode(bool on);
    void setShowGuides(bool on);
    void clearMessage();

    // --- Derived values -----------------------------------------------------------------
    std::string versionLetter() const;
    std::string cropSizeText() const;
    bool isClip() const;
    std::pair<double, double> clipRange() const;
    double frameDuration() const;
    bool canApply() const;
    bool canTrack() const;

    // --- Operations ---------------------------------------------------------------------
    // Add mask: a mask at the frame centre sized for the snapshot's picture, with guides.
    bool addMaskAtCenter();
    // Starts (again) the preview of the draft at the time; a new edit cancels the old.
    void renderPreview();
    // Hands the edited grade to the studio as one undo step; true when it landed.
    static bool commitEdit(Studio& studio, const std::optional<GradeSnapshot>& snapshot,
                           const std::optional<Grade>& renderedGrade, const FramingDraft& draft);
    // The Apply action: commits when canApply holds, with `applying` set meanwhile
    // (kept set when it landed, for the sheet that closes then).
    bool apply();
    void startTracking();
    void stopTracking();
    void removeTracking();

signals:
    void changed();

private:
    void reportProgress(const Uuid& run, double fraction);
    void finishTracking(const Uuid& run, const LocalMask& mask, double start, std::int64_t index,
                        const CancellationToken& token, std::optional<LocalMask> result,
                        std::optional<std::string> failure, bool cancelled);
    bool snapshotCurrent() const;
    void announce() { emit changed(); }

    Studio& studio_;
    Options options_;
    std::optional<GradeSnapshot> snapshot_;
    FramingDraft draft_;
    bool masksMode_;
    bool showGuides_ = true;
    std::shared_ptr<FramingRenderer> renderer_;
    std::optional<pixel::Bitmap> preview_;
    std::optional<Grade> renderedGrade_;
    bool renderFailed_ = false;
    bool applying_ = false;
    double time_ = 0;
    double renderedTime_ = -1;
    double frameTime_ = 0;
    double progress_ = 0;
    Uuid runID_ = Uuid::random();
    std::optional<CancellationToken> trackingTask_;
    std::optional<std::string> message_;
    std::shared_ptr<Executor> trackingQueue_;
    // Cancelled when the model goes; what its queues post back checks it first.
    CancellationToken alive_;
    // The previews and tracking runs handed to the queues, closed by the destructor.
    TaskScope work_;
    KeyedTask<FrameEdit> previewTask_;
};

}  // namespace kelmo
