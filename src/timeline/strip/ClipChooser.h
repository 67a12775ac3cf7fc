#pragma once
// The rules of the searchable clip list from which the inspector adds a video layer
// and the editor adds a clip to the cut track: its wording and height, what each row
// says, and the search. The search waits for 90 ms of quiet typing, filters on the
// shared pool under a cancellation token and hands back only the latest run's
// result; clearing the field shows every clip at once.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dispatch/Cancellation.h"
#include "platform/dispatch/Executor.h"
#include "platform/dispatch/TaskScope.h"
#include "records/Frame.h"
#include "timeline/model/TimelineDraft.h"

namespace kelmo {

class ThreadPool;

namespace ClipChooser {

inline constexpr std::size_t kSearchFrom = 13;  // clips before the search field shows
inline constexpr double kRowPitch = 58;         // points per row in the list's height
inline constexpr double kMaximumHeight = 320;
inline constexpr Clock::Duration kQuietTyping = std::chrono::milliseconds(90);

std::string title(bool forLayers);
bool showsSearch(std::size_t clipCount);
// Counted on all clips, not on what the search shows.
double listHeight(std::size_t clipCount);

// The row's name, and below it the clip's length (its trim, else the media's
// duration, as "01:23.46") when it is probed, else the name of its folder.
std::string rowName(const Frame& clip);
std::string rowDetail(const Frame& clip, const TimelineMediaTable& media);
// Whether the detail line is a length (monospaced digits) or a folder (secondary).
bool rowShowsLength(const Frame& clip, const TimelineMediaTable& media);

// The search text with white space and line breaks trimmed from both ends.
std::string query(std::string_view text);

// The positions, in list order, of the clips whose file names contain `needle`
// without regard to case in the user's locale. Once `cancel` is cancelled it keeps
// no further clips. `needle` is taken as it is (callers trim it).
std::vector<std::size_t> filter(const std::vector<std::string>& names, std::string_view needle,
                                const CancellationToken& cancel = CancellationToken::none());

// The last path components of the clips, which the filter reads.
std::vector<std::string> names(const std::vector<Frame>& clips);

}  // namespace ClipChooser

// One chooser's search: every call to `type` cancels the run before it. Results are
// delivered on the main thread, none meaning "every clip". Going, it waits for a run
// under way to stop, so none reports to a main executor that is gone.
class ClipChooserSearch {
public:
    using Results = std::optional<std::vector<std::size_t>>;

    ClipChooserSearch(MainExecutor& main, ThreadPool& pool, std::vector<std::string> names,
                      std::function<void(const Results&)> deliver);
    ~ClipChooserSearch();
    ClipChooserSearch(const ClipChooserSearch&) = delete;
    ClipChooserSearch& operator=(const ClipChooserSearch&) = delete;

    void type(std::string_view text);
    // How many filter runs were started (for tests).
    std::size_t runs() const { return runs_; }

private:
    struct Shared;
    void cancelRunning();

    MainExecutor& main_;
    ThreadPool& pool_;
    std::shared_ptr<const std::vector<std::string>> names_;
    std::shared_ptr<Shared> shared_;
    CancellationToken token_;
    Timer wait_;
    std::size_t runs_ = 0;
    TaskScope filters_;  // closed by the destructor
};

}  // namespace kelmo
