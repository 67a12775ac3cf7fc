#pragma once
// The viewer's detail task: decides when a detail is rendered, when a rendered tile is
// published and when the reader's decoded source is released. It follows a job (the
// request, the retry count and the current shot): a new job cancels the running one.
// A new request waits 32 ms so that a burst of zoom or pan steps renders only the
// last; after returning to fit the source stays decoded for 8 s on the same shot.
// Decisions and state live on the main thread; only the render runs on the reader's
// queue, which holds the task's state weakly, so a view that goes away mid-render is
// not kept alive by it; going, the task waits for a render under way to stop (at its
// next check), so none reports to a main executor that is gone.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/dispatch/KeyedTask.h"
#include "platform/dispatch/QueueExecutor.h"
#include "platform/dispatch/TaskScope.h"
#include "viewer/ViewerReader.h"

namespace kelmo {

struct ViewerDetailJob {
    std::optional<ViewerRequest> request;
    int attempt = 0;
    std::optional<Url> shot;  // none while playing or without a current shot
    bool operator==(const ViewerDetailJob&) const = default;
};

// What one evaluation of the viewer hands the task.
struct ViewerDetailInputs {
    std::optional<ViewerRequest> request;
    std::shared_ptr<const ViewerSnapshot> snapshot;  // captured with the request
    bool fit = true;
    bool playing = false;
    std::optional<Url> shot;
};

inline constexpr Clock::Duration kDetailDelay = seconds(0.032);
inline constexpr Clock::Duration kDetailKeep = seconds(8);

class ViewerDetailTask {
public:
    struct Host {
        // The identity the studio's current snapshot gives now, with the current
        // comparison flag; none when the shot cannot be graded.
        std::function<std::optional<ViewerDetailID>()> currentIdentity;
        // The tile or the failure changed: redraw.
        std::function<void()> changed;
    };
    enum class Badge { none, retry, loading };

    ViewerDetailTask(MainExecutor& main, Host host, std::shared_ptr<ViewerReader> reader = nullptr,
                     std::shared_ptr<Executor> queue = nullptr);
    ~ViewerDetailTask();
    ViewerDetailTask(const ViewerDetailTask&) = delete;
    ViewerDetailTask& operator=(const ViewerDetailTask&) = delete;

    // The request for the current state: none at fit, while playing or without a snapshot.
    static std::optional<ViewerRequest> makeRequest(const ViewerZoom& zoom, const ViewerLayout& layout, bool playing,
                                                    const ViewerSnapshot* snapshot, bool comparing);

    void update(ViewerDetailInputs inputs);
    // "Retry detail": clears the message and renders again.
    void retry();

    const std::optional<ViewerTile>& tile() const { return state_->tile; }
    const std::optional<std::string>& failure() const { return state_->failure; }
    int attempt() const { return attempt_; }
    // The tile to draw for a request: same identity and pixel size (not region, so a
    // pan keeps the previous tile drawn until the next arrives).
    const ViewerTile* shownTile(const std::optional<ViewerRequest>& request) const;
    Badge badge(const std::optional<ViewerRequest>& request, bool fit, bool playing) const;

    const std::shared_ptr<ViewerReader>& reader() const { return reader_; }

private:
    struct State {
        std::optional<ViewerTile> tile;
        std::optional<std::string> failure;
        Host host;
        void changed() const {
            if (host.changed) host.changed();
        }
    };

    void run(const ViewerDetailInputs& inputs, const CancellationToken& token);
    void render(const ViewerRequest& request, std::shared_ptr<const ViewerSnapshot> snapshot,
                const CancellationToken& token);
    void emptyReader(const CancellationToken& token);

    MainExecutor& main_;
    std::shared_ptr<State> state_;
    std::shared_ptr<ViewerReader> reader_;
    std::shared_ptr<Executor> queue_;
    TaskScope renders_;  // closed by the destructor
    KeyedTask<ViewerDetailJob> task_;
    ViewerDetailInputs last_;
    int attempt_ = 0;
};

}  // namespace kelmo
