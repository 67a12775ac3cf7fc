#pragma once
// The horizontal geometry of the strip's cut lane: every cut gets a cell of its own,
// at least 100 points wide, and the room beyond those minimums is shared out in
// proportion to the cuts' lengths. Inside a cell time runs linearly from the cut's
// first to its last source second.
#include <cstddef>
#include <memory>
#include <vector>

namespace kelmo {

struct TimelineDraft;

// Made once for a draft's cut timing and a strip width, then never changed: views
// compare spacings by identity.
struct TimelineSpacing {
    static constexpr double kMinimumWidth = 100;

    std::vector<double> starts;  // the draft's cut starts when made
    double duration = 0;         // the draft's duration when made
    double available = 0;        // the strip width it was made for
    std::vector<double> widths;  // one per cut, each at least kMinimumWidth
    std::vector<double> origins; // left edge of each cell; the first is 0
    double width = 0;            // sum of the widths

    static std::shared_ptr<const TimelineSpacing> make(const TimelineDraft& draft, double available);
    // The same pinning from the cut lengths alone (the draft's cut order), for callers
    // that hold no draft.
    static std::shared_ptr<const TimelineSpacing> make(const std::vector<double>& starts, double duration,
                                                       const std::vector<double>& lengths, double available);
};

// The last spacing made, returned again (the very same object) while the strip width
// and the cut timing stay exactly the same.
class TimelineSpacingCache {
public:
    std::shared_ptr<const TimelineSpacing> spacing(const TimelineDraft& draft, double available);
    const std::shared_ptr<const TimelineSpacing>& last() const { return last_; }

private:
    std::shared_ptr<const TimelineSpacing> last_;
};

}  // namespace kelmo
