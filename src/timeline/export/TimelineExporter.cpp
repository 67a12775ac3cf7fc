/*
 * Turns an export request into a movie at its destination, or into an error. exportMovie checks
 * the request, opens the cuts and settles the picture size, then describes the write as callbacks
 * and hands them to runStagedWrite, so bad input is refused before staging begins. run wraps that
 * call and sorts its exceptions into a result.
 */
#include "timeline/export/TimelineExporter.h"

#include "delivery/SamplePump.h"
#include "delivery/StagedWrite.h"
#include "engine/sources/Sizing.h"
#include "engine/develop/FramingGeometry.h"
#include "platform/core/Problem.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/ExclusiveRename.h"
#include "platform/files/SafeFile.h"
#include "records/FileKinds.h"
#include "timeline/export/TimelineMovieWriter.h"
#include "timeline/export/TimelineShot.h"

#include <sys/stat.h>

#include <cmath>

namespace kelmo {

using namespace timeline_export;

namespace {

// Throws at the first failed test. Later code leans on these: openShots indexes `muted` by cut,
// and exportMovie takes the first shot without asking whether there is one.
void checkRequest(const TimelineExportRequest& r) {
    const std::size_t cuts = r.frames.size();
    if (cuts == 0 || r.muted.size() != cuts || !r.mix.isValid() || (!r.mix.levels.empty() && r.mix.levels.size() != cuts))
        throw Problem(TimelineExporter::kTimelineMessage);
    if (r.plan) {
        const TimelinePlan& plan = *r.plan;
        // `sound` means the plan is consistent and has nothing to do with audio. Motions must
        // point at existing cuts, and a frame must be filed under its own URL.
        bool sound = plan.cutCount == cuts;
        for (const auto& [index, motion] : plan.motions) sound = sound && index < cuts && motion.isValid();
        std::vector<Frame> items;
        for (const auto& [url, frame] : plan.frames) {
            sound = sound && frame.url == url;
            items.push_back(frame);
        }
        if (!sound || !plan.canvas.isValid(PersistentVector<Frame>(items)))
            throw Problem(TimelineExporter::kCanvasMessage);
    }
    const std::string extension = lowercaseExtension(r.destination.path());
    if ((extension != "mp4" && extension != "mov") || !isSafeLocalFileURL(r.destination))
        throw Problem(TimelineExporter::kContainerMessage);
    if (r.longEdge && (*r.longEdge < 128 || *r.longEdge > 16384)) throw Problem(TimelineExporter::kLongEdgeMessage);
    struct stat info {};
    // lstat does not follow links, so a dangling symbolic link also counts as an existing file.
    // This is an early answer; a file that appears later is left to the collision handling of the
    // staged move.
    if (::lstat(r.destination.path().c_str(), &info) == 0) throw Problem(TimelineExporter::kExistsMessage);
}

std::vector<TimelineShot> openShots(const TimelineExportRequest& r, const CancellationToken& cancel) {
    AssetTable assets;
    std::vector<TimelineShot> shots;
    for (std::size_t i = 0; i < r.frames.size(); ++i) {
        throwIfCancelled(cancel);
        const Frame& frame = r.frames[i];
        // Each cut starts at the exact end of the one before, which leaves no gaps: cuts of 2 and
        // 3 seconds start at 0 and 2, and the last ends at 5.
        const MediaTime start = shots.empty() ? MediaTime(0, MediaTime::kDefaultTimescale) : shots.back().end();
        // The trim is tested here because its start and end are read without a check below.
        if (!frame.trim || !isClipFile(frame.url.path()))
            throw Problem("Select a video range for " + sourceName(frame) + ".");
        checkGradeNeeds(frame, r.library);
        shots.push_back(openShot(assets, frame, r.muted[i], frame.trim->start, frame.trim->end, start, cancel));
    }
    throwIfCancelled(cancel);
    return shots;
}

// The first cut sets the shape: its size, or its crop if it has one. A plan's canvas with both
// sides above zero replaces either, so a square crop under a 1920 × 1080 canvas still gives 1920 ×
// 1080 to movieSize. The lower limit of 16 applies to the size after movieSize.
Engine::PixelSize outputSize(const TimelineExportRequest& r, const TimelineShot& first, bool mp4) {
    double width = first.size.width, height = first.size.height;
    if (first.frame.grade.crop) {
        const Engine::PixelSize cropped = cropSize(*first.frame.grade.crop, width, height);
        width = cropped.width;
        height = cropped.height;
    }
    if (r.plan && r.plan->canvas.width > 0 && r.plan->canvas.height > 0) {
        width = double(r.plan->canvas.width);
        height = double(r.plan->canvas.height);
    }
    const Engine::PixelSize size = Engine::movieSize(r.longEdge, mp4, width, height);
    if (size.width < 16 || size.height < 16) throw Problem(TimelineExporter::kNarrowMessage);
    return size;
}

}  // namespace

std::string TimelineExporter::encoderMessage(bool mp4) {
    return std::string("This computer cannot encode this timeline as ") + (mp4 ? "H.264" : "HEVC") + ".";
}

void TimelineExporter::exportMovie(const TimelineExportRequest& request, const std::function<void(double)>& progress,
                                   const CancellationToken& cancel, const TimelineExportHooks& hooks) {
    throwIfCancelled(cancel);
    checkRequest(request);
    const bool mp4 = lowercaseExtension(request.destination.path()) == "mp4";
    if (progress) progress(0);
    const std::vector<TimelineShot> shots = openShots(request, cancel);
    const Engine::PixelSize size = outputSize(request, shots.front(), mp4);

    StagedWrite write;
    write.target = request.destination;
    // The staged name keeps the container's extension in lower case, so a destination ending in
    // .MOV is staged as timeline.mov.
    write.stagedName = "timeline." + lowercaseExtension(request.destination.path());
    write.collisionSentence = kCollisionMessage;
    if (hooks.move) write.move = hooks.move;
    // The callbacks capture this function's locals by reference, so they may not outlive this
    // call.
    write.write = [&](const StagedFile& file) {
        // The job carries the destination's file name, so that saving errors name the user's file
        // and not the staged one.
        MovieJob job{shots, int(size.width), int(size.height), mp4, request.library, request.mix, request.plan,
                     progress, hooks.clock, request.destination.lastPathComponent()};
        writeTimelineMovie(job, file, cancel);
        if (hooks.written) hooks.written(file.path);
    };
    write.published = [&] {
        if (progress) progress(1);
    };
    runStagedWrite(write, cancel);
}

TimelineExportResult TimelineExporter::run(const TimelineExportRequest& request,
                                           const std::function<void(double)>& progress,
                                           const CancellationToken& cancel, const TimelineExportHooks& hooks) {
    TimelineExportResult result;
    try {
        exportMovie(request, progress, cancel, hooks);
        result.url = request.destination;
    } catch (const Cancelled&) {
        result.cancelled = true;
    } catch (const Problem& problem) {
        result.problem = problem.what();
    } catch (const std::exception& error) {
        result.problem = error.what();
    }
    // Any failure after a cancel request is reported as cancelled, and its sentence dropped. Once
    // the URL is set the movie is in place, and a late cancel changes nothing.
    if (!result.url && cancel.isCancelled()) {
        result.cancelled = true;
        result.problem.clear();
    }
    return result;
}

}  // namespace kelmo
