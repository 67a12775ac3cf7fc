/*
 * Turns one cut of the timeline into a checked shot that can be decoded. openShot finds or opens
 * the asset in the caller's table, copies the track's facts into the shot, then checks the trim
 * twice: as seconds, and again once converted to ticks. The shot's raw track pointers stay valid
 * because it also holds the shared asset. openShot does not look at the grade's needs, so
 * checkGradeNeeds has to be called separately.
 */
#include "timeline/export/TimelineShot.h"

#include "delivery/ExportDriver.h"
#include "engine/develop/TemporalFilter.h"
#include "platform/core/Problem.h"
#include "platform/files/SafeFile.h"
#include "records/FileKinds.h"
#include "timeline/export/TimelineExporter.h"

#include <cmath>

namespace kelmo::timeline_export {

std::string sourceName(const Frame& frame) { return frame.url.lastPathComponent(); }

// An unusable minimum counts as 0, fails the comparison and falls back to the rate. With a nominal
// rate of 24 and a minimum of 1/60 s the product is 0.4, too far from 1, so the result is 1/24 s,
// or 25,000 ticks.
MediaTime shotFrameDuration(const MediaTrack& track) {
    const double nominal = double(track.nominalFrameRate);
    const double rate = std::isfinite(nominal) && nominal > 0 ? nominal : 30.0;
    const double shortest = track.minFrameDuration.isNumeric() ? track.minFrameDuration.seconds() : 0;
    const double seconds = std::abs(shortest * rate - 1) < 0.0001 ? shortest : 1 / rate;
    return MediaTime::fromSeconds(seconds);
}

void checkGradeNeeds(const Frame& frame, const Engine::CubeLibrary& library) {
    if (Engine::needsMissingLUT(frame.grade, library))
        throw Problem("A LUT for " + sourceName(frame) + " is missing. Restore or replace it before exporting.");
    if (frame.grade.temporalAmount && *frame.grade.temporalAmount > 0 && !TemporalStream::kernelAvailable())
        throw Problem(TimelineExporter::kTemporalMessage);
}

TimelineShot openShot(AssetTable& assets, const Frame& frame, bool muted, double s, double e,
                      const MediaTime& start, const CancellationToken& cancel) {
    const std::string name = sourceName(frame);
    const std::string unreadable = "Couldn\u2019t open the video in " + name + ". Check file access.";
    const std::string badRange = "Check the duration and trim points of " + name + ".";

    // The file must be a plain local file; MediaAsset then opens it by its safe road.
    std::shared_ptr<const MediaAsset>& asset = assets[frame.url.path()];
    // The lookup has just inserted a null entry for a new path, so both handlers erase it. The
    // reference dangles after that and must not be used.
    if (!asset) {
        if (!isSafeLocalFileURL(frame.url)) throw Problem(unreadable);
        MediaReadOptions options;
        options.cancellation = cancel;
        try {
            asset = std::make_shared<const MediaAsset>(MediaAsset::open(frame.url, options));
        } catch (const Problem&) {
            assets.erase(frame.url.path());
            // A cancelled open may also surface as a Problem, so cancellation is ruled out before
            // the file is called unreadable.
            throwIfCancelled(cancel);
            throw Problem(unreadable);
        } catch (...) {
            assets.erase(frame.url.path());
            throw;
        }
    }
    throwIfCancelled(cancel);
    const MediaTrack* track = asset->firstVideoTrack();
    if (!track) throw Problem(unreadable);

    TimelineShot shot;
    shot.frame = frame;
    shot.asset = asset;
    shot.track = track;
    shot.transform = track->preferredTransform;
    shot.size = track->displaySize();
    shot.frameDuration = shotFrameDuration(*track);
    shot.start = start;

    const double d = asset->duration().seconds();
    // An end up to 0.0001 s past the asset passes and is cut back below: 10.00005 on a 10 s asset
    // becomes 10.
    if (!std::isfinite(d) || !std::isfinite(s) || !std::isfinite(e) || s < 0 || e > d + 0.0001 || !(e > s) ||
        !(shot.frameDuration > MediaTime::zero()) || !(shot.size.width > 0) || !(shot.size.height > 0))
        throw Problem(badRange);
    const MediaTime from = MediaTime::fromSeconds(s), to = MediaTime::fromSeconds(std::min(d, e));
    shot.range = {from, to - from};
    const double rate = double(track->nominalFrameRate) > 0 && std::isfinite(track->nominalFrameRate)
                            ? double(track->nominalFrameRate)
                            : 30.0;
    // Clamping and rounding can leave nothing, hence this second check. At 30 frames a second a
    // 0.02 s trim fails (0.0201 < 0.0333), unless the whole asset is that short.
    if (!shot.range.duration.isNumeric() || !(shot.range.duration > MediaTime::zero()) ||
        shot.range.duration.seconds() + 0.0001 < std::min(d, 1 / rate))
        throw Problem("Keep at least one frame in " + name + ".");
    if (!muted) shot.audioTracks = asset->tracks(MediaKind::audio);
    return shot;
}

}  // namespace kelmo::timeline_export
