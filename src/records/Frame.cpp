/*
 * Stores a shot through one field table, swaps its two grade versions, and limits where its poster
 * position may lie. The position arrives and leaves as a fraction of the duration, but a trim is
 * applied in seconds in between.
 */
#include "records/Frame.h"

#include "records/CameraProfileCoding.h"
#include "records/JsonFields.h"

#include <algorithm>
#include <cmath>

namespace kelmo {

namespace {
constexpr auto kFields = std::make_tuple(
    field("url", &Frame::url), field("grade", &Frame::grade), field("needsBalance", &Frame::needsBalance),
    field("alternate", &Frame::alternate), field("versionB", &Frame::versionB), field("position", &Frame::position),
    field("trim", &Frame::trim), field("detectedCamera", &Frame::detectedCamera), field("flag", &Frame::flag));
}  // namespace

void Frame::selectVersion(bool wantB) {
    if (wantB == showsVersionB()) return;  // an absent versionB stays absent
    // Has to be read before grade is moved from, because a missing alternate falls back to a copy
    // of it.
    Grade shown = alternate.value_or(grade);
    alternate = std::move(grade);
    grade = std::move(shown);
    versionB = wantB;
}

void writeJson(JsonWriter& out, const Frame& f) { writeFields(out, f, kFields); }
void readJson(JsonValue in, Frame& f) { readFields(in, f, kFields); }

double clampPosterPosition(double position, double duration, double frameDuration,
                           const std::optional<ClipRange>& trim) {
    if (trim) {
        const double s = trim->start, e = trim->end;
        // The end may pass the duration by 0.0001 s, which absorbs rounding.
        const bool usable = std::isfinite(s) && s >= 0 && std::isfinite(e) && e <= duration + 0.0001 &&
                            e > s && duration > 0;
        if (usable) {
            // Example: trim 2 to 4 s, duration 10 s, frame 0.04 s. The latest time is 3.97 s, so
            // position 0.5 (5 s) becomes 0.397.
            double latest = e - 0.75 * frameDuration;
            if (!(latest >= s)) latest = s;  // also when the frame duration is not a number
            double time = position * duration;
            if (!(time >= s)) time = s;  // a NaN position starts the trim
            time = std::min(time, latest);
            return time / duration;
        }
    }
    if (!(position > 0)) return 0;  // NaN and negatives
    return std::min(position, 1.0);
}

double posterFrameDuration(double frameRate) { return frameRate > 0 ? 1.0 / frameRate : 1.0 / 30.0; }

}  // namespace kelmo
