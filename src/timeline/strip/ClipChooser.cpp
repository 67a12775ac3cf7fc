/*
 * Gives a clip list its wording, its height and its search. A keystroke enters through `type`,
 * which cancels the run before it, waits on the main executor, filters on the pool and posts the
 * kept positions back. One token travels with a run through all these hops and is tested at each,
 * so an outdated result is dropped wherever it has got to. The names and the `deliver` holder are
 * shared with the jobs, which therefore need no access to the search object.
 */
#include "timeline/strip/ClipChooser.h"

#include <algorithm>

#include "platform/dispatch/ThreadPool.h"
#include "platform/text/UnicodeText.h"

namespace kelmo {

namespace ClipChooser {

std::string title(bool forLayers) { return forLayers ? "Add video layer" : "Project clips"; }

bool showsSearch(std::size_t clipCount) { return clipCount >= kSearchFrom; }

// Three clips give 3 * 58 = 174 points; six would give 348 and are held to 320.
double listHeight(std::size_t clipCount) { return std::min(kRowPitch * double(clipCount), kMaximumHeight); }

std::string rowName(const Frame& clip) { return clip.url.lastPathComponent(); }

bool rowShowsLength(const Frame& clip, const TimelineMediaTable& media) { return media.contains(clip.url); }

std::string rowDetail(const Frame& clip, const TimelineMediaTable& media) {
    const auto found = media.find(clip.url);
    // The media table is consulted before the trim, so a clip missing from it shows its folder
    // even when it is trimmed.
    if (found == media.end()) return clip.url.deletingLastPathComponent().lastPathComponent();
    const double length = clip.trim ? clip.trim->end - clip.trim->start : found->second.duration;
    return TimelineDraft::timecode(length, true);
}

std::string query(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return std::string(text);
}

std::vector<std::string> names(const std::vector<Frame>& clips) {
    std::vector<std::string> out;
    out.reserve(clips.size());
    for (const Frame& clip : clips) out.push_back(rowName(clip));
    return out;
}

std::vector<std::size_t> filter(const std::vector<std::string>& names, std::string_view needle,
                                const CancellationToken& cancel) {
    // Lowercased once, outside the loop. An empty needle is found in every name and so keeps every
    // position.
    const std::string wanted = text::lowercaseForUser(needle);
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Checked every 256 names: the token's lock costs more than a short name.
        if ((i & 255) == 0 && cancel.isCancelled()) break;
        if (text::lowercaseForUser(names[i]).find(wanted) != std::string::npos) kept.push_back(i);
    }
    // A run cancelled part way returns an empty list instead of the matches found so far.
    if (cancel.isCancelled()) kept.clear();
    return kept;
}

}  // namespace ClipChooser

// Alive as long as the search or a run in flight; the search clears `deliver` when it
// goes so that a late result is dropped on the main thread.
struct ClipChooserSearch::Shared {
    std::function<void(const Results&)> deliver;
};

ClipChooserSearch::ClipChooserSearch(MainExecutor& main, ThreadPool& pool, std::vector<std::string> names,
                                     std::function<void(const Results&)> deliver)
    : main_(main),
      pool_(pool),
      names_(std::make_shared<const std::vector<std::string>>(std::move(names))),
      shared_(std::make_shared<Shared>(Shared{std::move(deliver)})) {}

// The order matters: cancelling first lets a running filter stop early, closing the scope then
// waits for it, and only afterwards is `deliver` cleared. A result already posted still owns
// `shared_` and finds nothing to call.
ClipChooserSearch::~ClipChooserSearch() {
    cancelRunning();
    filters_.close();
    shared_->deliver = nullptr;
}

void ClipChooserSearch::cancelRunning() {
    wait_.cancel();
    token_.cancel();
}

void ClipChooserSearch::type(std::string_view text) {
    cancelRunning();
    // A new token is needed because the old one stays cancelled for the run that holds a copy of
    // it.
    token_ = CancellationToken();
    const std::string needle = ClipChooser::query(text);
    if (needle.empty()) {
        // Clearing the field skips the wait and the pool: the callback runs inside this call,
        // before `type` returns.
        if (shared_->deliver) shared_->deliver(std::nullopt);
        return;
    }
    // This lambda uses `this`, so the timer must be cancelled before the search goes, which the
    // destructor does first.
    wait_ = main_.postAfter(ClipChooser::kQuietTyping, [this, needle, token = token_] {
        if (token.isCancelled()) return;
        ++runs_;
        // The job captures pointers and copies instead of `this`, so it reads no member while the
        // main thread changes `token_`.
        pool_.submit(filters_.bound([main = &main_, names = names_, shared = shared_, needle, token] {
            auto kept = ClipChooser::filter(*names, needle, token);
            if (token.isCancelled()) return;
            main->post([shared, token, kept = std::move(kept)]() mutable {
                // Only the latest run is uncancelled: a newer keystroke cancels this token.
                if (token.isCancelled() || !shared->deliver) return;
                shared->deliver(std::move(kept));
            });
        }));
    });
}

}  // namespace kelmo
