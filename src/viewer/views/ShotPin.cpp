/*
 * Takes a grade snapshot, renders it on an executor and posts the picture back through the main
 * executor. toggle() is the way in: it releases an active pin, otherwise pin() marks the shot
 * pending and stores a fresh cancellation token in work_. That token ties the render and its
 * delivery together, so cancelling it turns a late result into nothing. Observers learn of a new
 * still or pending shot through changed().
 */
#include "viewer/views/ShotPin.h"

#include <QPointer>

#include <algorithm>

#include "platform/dispatch/QueueExecutor.h"
#include "studio/Studio.h"
#include "viewer/PinnedStill.h"

namespace kelmo {

namespace {

bool contains(const ShotList& items, const Url& url) {
    return std::any_of(items.begin(), items.end(), [&](const Frame& item) { return item.url == url; });
}

}  // namespace

ShotPin::ShotPin(MainExecutor& main, std::shared_ptr<Executor> pool, Renderer render, QObject* parent)
    : QObject(parent), main_(main), pool_(std::move(pool)), render_(std::move(render)) {
    if (!pool_) pool_ = QueueExecutor::concurrent("Kelmo.pin");
    if (!render_) render_ = [](const GradeSnapshot& snapshot, const CancellationToken& cancel) {
        return renderPinnedStill(snapshot, cancel);
    };
}

ShotPin::~ShotPin() {
    // The token is cancelled before the scope closes, so the wait there can end at the render's
    // next check instead of after the whole picture.
    if (work_) work_->cancel();
    renders_.close();
}

bool ShotPin::isAvailable(const Studio& studio) const {
    if (studio.busy() || studio.importingLooks()) return false;
    return isActive() || studio.canGradeCurrentShot();
}

void ShotPin::toggle(Studio& studio) {
    if (!isAvailable(studio)) return;
    if (isActive()) unpin();
    else pin(studio);
}

void ShotPin::unpin() {
    if (work_) work_->cancel();
    work_.reset();
    if (pending_) setPending(std::nullopt);
    if (still_) setStill(std::nullopt);
}

void ShotPin::follow(const ShotList& items) {
    // Both branches yield a temporary copy, so the url does not depend on the members that unpin()
    // resets. A finished still counts before a pending shot.
    const std::optional<Url>& pinned = still_ ? std::optional<Url>(still_->url) : pending_;
    if (pinned && !contains(items, *pinned)) unpin();
}

void ShotPin::pin(Studio& studio) {
    auto snapshot = studio.currentGradeSnapshot();
    if (!snapshot) return;
    const Url url = snapshot->frame.url;
    const std::string version = snapshot->frame.showsVersionB() ? "B" : "A";
    setPending(url);
    const CancellationToken token;
    work_ = token;
    auto shared = std::make_shared<const GradeSnapshot>(std::move(*snapshot));
    std::weak_ptr<int> alive = life_;
    QPointer<Studio> owner(&studio);
    MainExecutor* main = &main_;
    // The worker has its own copies, the renderer included, and touches no member; `this` is only
    // handed on to the main-thread step.
    renders_.post(*pool_, [this, alive, owner, token, shared, url, version, main, render = render_] {
        if (token.isCancelled()) return;
        std::optional<Picture> image;
        try {
            image = render(*shared, token);
        } catch (...) {
            image.reset();
        }
        if (token.isCancelled()) return;
        main->post([this, alive, owner, token, url, version, image = std::move(image)]() mutable {
            // A release, a second pin or the pin's end drops the result untouched.
            if (alive.expired() || token.isCancelled()) return;
            // Pending is cleared before the checks below, so a failed render or a removed shot
            // leaves the pin inactive.
            work_.reset();
            setPending(std::nullopt);
            if (!owner || !contains(owner->album().items, url)) return;
            if (image) setStill(Still{url, version, std::move(*image)});
            else owner->showMessage(std::string(kFailure));
        });
    });
}

void ShotPin::setStill(std::optional<Still> still) {
    still_ = std::move(still);
    emit changed(Property::still);
}

void ShotPin::setPending(std::optional<Url> url) {
    pending_ = std::move(url);
    emit changed(Property::pending);
}

}  // namespace kelmo
