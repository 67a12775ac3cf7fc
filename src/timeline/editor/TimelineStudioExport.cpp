// One movie of the edited timeline, exported from the editor without keeping the
// edits: the popover's settings, the run on the worker and its progress.
#include <algorithm>

#include "platform/core/Problem.h"
#include "timeline/editor/TimelineExportRules.h"
#include "timeline/editor/TimelineJobs.h"
#include "timeline/editor/TimelineStudio.h"

namespace kelmo {

void TimelineStudio::setExportSettings(const MovieDeliverySettings& settings) {
    if (settings == exportSettings_) return;
    exportSettings_ = settings;
    announce();
}

ExportDestination TimelineStudio::exportDestination() const { return ExportDestination{host_.projectURL(), {}}; }

void TimelineStudio::startExport(const ExportDestination& destination, bool elsewhere) {
    // An import would change the draft under the export, so it refuses too.
    if (!draft_ || exportTask_ || importTask_ || draft_->cuts.empty() || !exportSettings_.isValid()) return;
    showsExport_ = false;
    announce();
    const std::optional<Url> folder = host_.exportFolder(destination, elsewhere);
    if (!folder) return;
    if (!draft_ || exportTask_ || importTask_) return;  // the panel ran the event loop
    if (destination.project != host_.projectURL()) {
        alertMessage_ = kProjectChanged;
        announce();
        return;
    }
    TimelineMovieOrder order;
    order.frames = draft_->trimmedFrames();
    for (const TimelineCut& cut : draft_->cuts) order.muted.push_back(cut.muted);
    order.library = host_.library();
    order.longEdge = exportLongEdge(exportSettings_);
    order.format = exportSettings_.format;
    order.mix = draft_->mix();
    order.plan = draft_->plan();
    exportedURL_.reset();
    exportProgress_ = 0;
    exportCancelling_ = false;
    exportRun_ = Uuid::random();
    exportTask_ = EditorJob{CancellationToken(), ++generation_};
    announce();
    runExport(*folder, host_.projectTitle(), std::move(order), exportRun_);
}

void TimelineStudio::runExport(Url folder, std::string title, TimelineMovieOrder order, Uuid run) {
    const EditorJob job = *exportTask_;
    auto exportMovie = options_.services.exportMovie;
    auto writable = options_.services.writable;
    std::shared_ptr<MainLine> line = line_;
    // The job owns its copy of the request; its progress and its end reach the editor
    // only through the line, so a closed window leaves the export to end by itself.
    auto progress = [line, run, this](double fraction) {
        line->post(line, [run, fraction, this] { reportExportProgress(run, fraction); });
    };
    runJob<Url>(
        *options_.worker, line_, job.token,
        [folder, title, order = std::move(order), exportMovie, writable, progress](const CancellationToken& token) mutable {
            const OutputName name = timelineMovieName(title);
            order.destination = uniqueExportURL(folder, name, rawValue(order.format), writable);
            if (!exportMovie) throw Problem("Movie export is not available.");
            exportMovie(order, progress, token);
            throwIfCancelled(token);
            return order.destination;
        },
        [this, job](JobOutcome<Url> outcome) {
            if (!exportTask_ || exportTask_->generation != job.generation) return;
            if (outcome.value && !outcome.cancelled)
                exportedURL_ = *outcome.value;
            else if (!outcome.cancelled && !isCancellation(outcome.failure))
                alertMessage_ = describeFailure(outcome.failure);
            exportTask_.reset();
            announce();
        });
}

void TimelineStudio::reportExportProgress(const Uuid& run, double fraction) {
    if (!main_.isMainThread()) {
        line_->post(line_, [run, fraction, this] { reportExportProgress(run, fraction); });
        return;
    }
    if (run != exportRun_ || !exportTask_) return;
    const double next = std::max(exportProgress_, std::clamp(fraction, 0.0, 1.0));
    if (next == exportProgress_) return;
    exportProgress_ = next;
    announce();
}

void TimelineStudio::cancelExport() {
    exportCancelling_ = true;
    if (exportTask_) exportTask_->token.cancel();
    announce();
}

}  // namespace kelmo
