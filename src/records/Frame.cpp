#include "records/Frame.h"

#include "records/CameraProfileCoding.h"
#include "records/JsonCoding.h"

#include <algorithm>
#include <cmath>

namespace kelmo {

void Frame::selectVersion(bool wantB) {
    if (wantB == showsVersionB()) return;  // an absent versionB stays absent
    Grade shown = alternate.value_or(grade);
    alternate = std::move(grade);
    grade = std::move(shown);
    versionB = wantB;
}

void to_json(nlohmann::json& out, const Frame& f) {
    out = nlohmann::json::object();
    coding::put(out, "url", f.url);
    coding::put(out, "grade", f.grade);
    coding::put(out, "needsBalance", f.needsBalance);
    coding::putOptional(out, "alternate", f.alternate);
    coding::putOptional(out, "versionB", f.versionB);
    coding::putOptional(out, "position", f.position);
    coding::putOptional(out, "trim", f.trim);
    coding::putOptional(out, "detectedCamera", f.detectedCamera);
    coding::putOptional(out, "flag", f.flag);
}

void from_json(const nlohmann::json& in, Frame& f) {
    const auto& object = coding::expectObject(in);
    Frame read;
    read.url = coding::required<Url>(object, "url");
    read.grade = coding::required<Grade>(object, "grade");
    read.needsBalance = coding::required<bool>(object, "needsBalance");
    read.alternate = coding::optional<Grade>(object, "alternate");
    read.versionB = coding::optional<bool>(object, "versionB");
    read.position = coding::optional<double>(object, "position");
    read.trim = coding::optional<ClipRange>(object, "trim");
    read.detectedCamera = coding::optional<CameraProfile>(object, "detectedCamera");
    read.flag = coding::optional<ShotFlag>(object, "flag");
    f = std::move(read);
}

double clampPosterPosition(double position, double duration, double frameDuration,
                           const std::optional<ClipRange>& trim) {
    if (trim) {
        const double s = trim->start, e = trim->end;
        const bool usable = std::isfinite(s) && s >= 0 && std::isfinite(e) && e <= duration + 0.0001 &&
                            e > s && duration > 0;
        if (usable) {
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
