// The sampling plan of a clip and the sampling over its pictures.
#include "shoot/ClipSampling.h"

#include "platform/core/Problem.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace kelmo::shoot {

// Every table holds exactly 0.5, which sampleClip() compares against for its middle preview. The
// limits belong to the longer table: a range of 20 seconds gets five fractions.
std::vector<double> sampleFractions(double length) {
    if (length < 20) return {0.12, 0.5, 0.88};
    if (length < 90) return {0.08, 0.29, 0.5, 0.71, 0.92};
    return {0.06, 0.2, 0.35, 0.5, 0.65, 0.8, 0.94};
}

SamplePlan planClipSamples(double duration, float frameRate, const std::optional<ClipRange>& trim,
                           std::optional<double> position, bool wantsPreview) {
    if (!(std::isfinite(duration) && duration > 0)) throw Problem(kUnreadableMovieMessage);
    SamplePlan plan;
    plan.start = trim ? trim->start : 0;
    plan.end = trim ? trim->end : duration;
    if (!(std::isfinite(plan.start) && plan.start >= 0 && std::isfinite(plan.end) && plan.end <= duration + 0.0001 &&
          plan.start < plan.end))
        throw Problem(kTrimRangeMessage);
    const double length = plan.end - plan.start;
    const std::vector<double> table = sampleFractions(length);

    // The position is a fraction of the whole clip and becomes a fraction of the trimmed range.
    // Position 0.5 of a 100-second clip trimmed to 40–80 gives (50 - 40) / 40 = 0.25; a poster
    // outside the trim moves to its nearer end.
    double poster = (duration * position.value_or(0) - plan.start) / length;
    poster = std::isfinite(poster) ? std::clamp(poster, 0.0, 1.0) : 0;
    std::vector<double> fractions = table;
    // A poster equal to a table fraction shares that request, so one picture serves both uses.
    const bool extraPoster = wantsPreview && std::find(table.begin(), table.end(), poster) == table.end();
    if (extraPoster) fractions.push_back(poster);
    std::sort(fractions.begin(), fractions.end());

    const double rate = std::max(static_cast<double>(frameRate), 1.0);
    for (double f : fractions) {
        SampleRequest r;
        r.fraction = f;
        // Stays three quarters of a frame before the end, 0.025 s at 30 frames per second, but
        // never goes before the start of a very short range.
        r.time = std::min(std::max(plan.start, plan.end - 0.75 / rate), plan.start + length * f);
        r.poster = wantsPreview && f == poster;
        r.reading = std::find(table.begin(), table.end(), f) != table.end();
        // Untrimmed clips let the decoder give any nearby frame; the poster and
        // trimmed clips ask for the exact frame.
        r.tolerance = (!trim && !r.poster) ? std::min(length / 24, 0.1) : 0;
        plan.requests.push_back(r);
    }
    // A short range has fewer frames than the table has fractions: 0.07 s at 30 frames per second
    // gives round(2.1) = 2 rather than 3.
    const double expected = std::round(rate * length);
    plan.expectedCount = static_cast<int>(std::clamp(expected, 1.0, static_cast<double>(table.size())));
    return plan;
}

ClipSamples sampleClip(const SamplePlan& plan, bool wantsPreview, const PictureRequest& request,
                       const std::function<std::optional<pixel::Image>(const pixel::Image&)>& tile,
                       const CancellationToken& cancel) {
    ClipSamples samples;
    std::optional<pixel::Image> posterPreview, middlePreview;
    double posterTime = 0, middleTime = 0;
    std::set<std::int64_t> keptTicks;
    for (const SampleRequest& r : plan.requests) {
        throwIfCancelled(cancel);
        const MediaTime tolerance = MediaTime::fromSeconds(r.tolerance, 60000);
        SampledPicture picture;
        try {
            picture = request(MediaTime::fromSeconds(r.time, 60000), tolerance, tolerance);
        } catch (const Cancelled&) {
            // Without this handler the next one could skip a cancellation as if it were a failed
            // picture.
            throw;
        } catch (...) {
            throwIfCancelled(cancel);
            continue;
        }
        // Done before the duplicate check, so the preview is made even if another fraction has
        // already kept this frame.
        if (r.poster) {
            posterPreview = tile(picture.image);
            posterTime = picture.seconds;
        }
        // A frame requested for the poster alone is not measured.
        if (!r.reading) continue;
        const std::int64_t ticks = MediaTime::fromSeconds(picture.seconds, 60000).value();
        // Neighbouring requests can return the same frame; whole ticks of 1/60000 s make its times
        // compare equal despite rounding.
        if (!keptTicks.insert(ticks).second) continue;
        // Requests ascend, so a poster after the middle is not known yet. This tile is kept as the
        // fallback in case the poster fails, and must be made before the picture is moved away
        // below.
        if (wantsPreview && r.fraction == 0.5 && !posterPreview && !middlePreview) {
            middlePreview = tile(picture.image);
            middleTime = picture.seconds;
        }
        samples.kept.push_back(std::move(picture));
    }
    if (posterPreview) {
        samples.preview = std::move(posterPreview);
        samples.previewTime = posterTime;
    } else if (middlePreview) {
        samples.preview = std::move(middlePreview);
        samples.previewTime = middleTime;
    }
    return samples;
}

}  // namespace kelmo::shoot
