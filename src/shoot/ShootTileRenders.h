#pragma once
// The renders of the review strip's tiles: one task per painted tile, identified by
// the grade it renders (the shot's proposal while the shot is included). A new grade
// cancels the tile's running render and starts another; a tile that scrolls out of
// view before its render finished, is skipped or loses its proposal has its render
// cancelled and forgotten, so it renders anew once it shows again with a proposal. A
// tile whose render finished (or failed) for its grade is not rendered again while
// that grade stays. Going, it cancels every render and waits for the one under way to
// stop (at its next check), so none reports to a main executor that is gone. Main
// thread only.
#include "platform/core/Url.h"
#include "platform/dispatch/Executor.h"
#include "platform/dispatch/KeyedTask.h"
#include "platform/dispatch/TaskScope.h"
#include "platform/pixel/Bitmap.h"
#include "records/Grade.h"

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace kelmo::shoot {

class ShootTileRenders {
public:
    using Work = std::function<std::optional<pixel::Bitmap>(const CancellationToken&)>;
    // The render's result, none when it gave nothing or failed.
    using Done = std::function<void(std::optional<pixel::Bitmap>)>;

    // `queue` runs the renders (one at a time when it is serial).
    ShootTileRenders(MainExecutor& main, Executor& queue);
    ~ShootTileRenders();
    ShootTileRenders(const ShootTileRenders&) = delete;
    ShootTileRenders& operator=(const ShootTileRenders&) = delete;

    // A painted tile wants its render of `grade`: starts `work` on the queue unless a
    // render of that grade runs or ran for the tile. `done` runs on the main thread
    // unless the render was cancelled meanwhile.
    void show(const Url& url, const Grade& grade, Work work, Done done);
    // The tile has nothing to render (skipped, no proposal): cancels and forgets it.
    void forget(const Url& url);
    // Cancels and forgets the unfinished renders of tiles outside `visible`.
    void keepOnly(const std::unordered_set<Url>& visible);
    // Cancels every render and forgets every tile.
    void clear();

    bool isRendering(const Url& url) const { return running_.count(url) != 0; }
    std::size_t renderingCount() const { return running_.size(); }

private:
    MainExecutor& main_;
    Executor& queue_;
    TaskScope renders_;  // closed by the destructor, after the tiles' tasks cancel
    std::unordered_map<Url, std::unique_ptr<KeyedTask<Grade>>> running_;
    std::unordered_map<Url, Grade> finished_;
};

}  // namespace kelmo::shoot
