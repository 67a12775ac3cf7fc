#include "shoot/ShootTileRenders.h"

namespace kelmo::shoot {

ShootTileRenders::ShootTileRenders(MainExecutor& main, Executor& queue) : main_(main), queue_(queue) {}

ShootTileRenders::~ShootTileRenders() {
    running_.clear();
    renders_.close();
}

void ShootTileRenders::show(const Url& url, const Grade& grade, Work work, Done done) {
    if (auto f = finished_.find(url); f != finished_.end()) {
        if (f->second == grade) return;
        finished_.erase(f);
    }
    auto& task = running_[url];
    if (!task) task = std::make_unique<KeyedTask<Grade>>(main_, renders_);
    // Whatever the outcome, the tile counts as rendered for this grade: a failure
    // shows the poster and is not retried on every paint.
    auto settle = [this, url, grade, done](std::optional<pixel::Bitmap> result) {
        running_.erase(url);
        finished_.insert_or_assign(url, grade);
        done(std::move(result));
    };
    task->start<std::optional<pixel::Bitmap>>(grade, queue_, std::move(work), settle,
                                              [settle](std::exception_ptr) { settle(std::nullopt); });
}

void ShootTileRenders::forget(const Url& url) {
    running_.erase(url);  // the task cancels as it goes
    finished_.erase(url);
}

void ShootTileRenders::keepOnly(const std::unordered_set<Url>& visible) {
    for (auto it = running_.begin(); it != running_.end();)
        it = visible.count(it->first) ? std::next(it) : running_.erase(it);
}

void ShootTileRenders::clear() {
    running_.clear();
    finished_.clear();
}

}  // namespace kelmo::shoot
