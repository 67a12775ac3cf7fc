// Cut to the beat: shortens cuts so that each ends on a beat of the music.
#include <algorithm>
#include <cmath>

#include "timeline/model/TimelineDraft.h"

namespace kelmo {

namespace {
// A cut loses at most this many seconds, and at most this share of its length.
constexpr double kMaximumTrim = 0.65;
constexpr double kMaximumTrimShare = 0.25;
// How much shorter a cut must become to count as shortened.
constexpr double kShorterBy = 0.00001;
}  // namespace

int TimelineDraft::trimToBeats(const std::vector<double>& given, double playhead) {
    if (cuts.size() < 2 || given.empty()) return 0;
    std::vector<double> beats;
    beats.reserve(given.size());
    for (double b : given)
        if (std::isfinite(b) && b >= 0) beats.push_back(b == 0 ? 0.0 : b);
    std::sort(beats.begin(), beats.end());

    PersistentVector<TimelineCut> next = cuts;
    int count = 0;
    double r = 0;
    std::size_t j = 0;
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        const TimelineCut& cut = cuts[i];
        const double L = cut.end - cut.start;
        // A cut without media cannot occur in a validated draft; should one, it stays
        // as it is and still takes its place on the timeline.
        const TimelineMedia* m = mediaFor(cut.source);
        if (!m) {
            r += L;
            continue;
        }
        const double f = m->frameDuration;
        const double e = r + L;
        while (j < beats.size() && beats[j] <= e + f / 2) ++j;
        double length = L;
        if (j > 0) {
            const double d = e - beats[j - 1];
            const double limit = L * kMaximumTrimShare >= kMaximumTrim ? kMaximumTrim : L * kMaximumTrimShare;
            const double q = std::round((L - d) / f) * f;
            if (d > f / 2 && d <= limit && q >= f && q < L - kShorterBy) {
                next.update(i, [&](TimelineCut& c) {
                    c.end = c.start + q;
                    c.sound = fittedLevel(cutLevel(c), q);
                });
                length = q;
                ++count;
            }
        }
        r += length;
    }
    if (count == 0) return 0;
    pushUndo(playhead);
    cuts = std::move(next);
    reindex();
    return count;
}

}  // namespace kelmo
