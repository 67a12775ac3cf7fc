/*
 * Copies the studio's present state into plain values in two stages: first what holds for the
 * session, then what needs a current frame.
 */
#include "assist/views/HelpSnapshotReader.h"

#include <cmath>

#include "records/FileKinds.h"
#include "studio/Studio.h"

namespace kelmo {

HelpSnapshot readHelpSnapshot(const Studio& studio) {
    HelpSnapshot s;
    s.shotCount = std::int64_t(studio.album().items.size());
    if (studio.view().choosing()) s.selectedCount = std::int64_t(studio.selectionCount());
    s.playing = studio.view().playing();
    // Clipping figures are taken only from a finished analysis of a still view; otherwise they
    // keep their defaults.
    if (!s.playing && !studio.loading() && studio.analysis()) {
        s.nearWhite = studio.analysis()->nearWhite;
        s.nearBlack = studio.analysis()->nearBlack;
    }
    const std::optional<Frame> frame = studio.currentFrame();
    // Without a frame, the fields below keep their defaults.
    if (!frame) return s;
    const std::string extension = lowercaseExtension(frame->url.path());
    // Clips are tested first, so an extension found in both sets counts as video.
    s.kind = clipExtensions().count(extension) ? "Video" : rawExtensions().count(extension) ? "RAW photo" : "Photo";
    const Grade& grade = frame->grade;
    s.hasCameraConversion = grade.camera.has_value();
    s.missingLUT = studio.isMissingLUT(*frame);
    s.showingB = frame->showsVersionB();
    s.hasAlternate = frame->alternate.has_value();
    s.exposure = grade.exposure;
    s.warmth = grade.warmth;
    s.tint = grade.tint;
    // A mix of 0.625 gives 63. The "Clean" look leaves the strength unset.
    if (grade.look != "Clean") s.lookStrength = std::int64_t(std::llround(grade.mix * 100));  // halves away from zero
    s.failed = studio.failures().count(frame->url) > 0;
    return s;
}

}  // namespace kelmo
