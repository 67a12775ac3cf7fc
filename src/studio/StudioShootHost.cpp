#include "studio/StudioShootHost.h"

namespace kelmo {
namespace {

const Studio::ShootSnapshot& snapshotOf(const shoot::ShootScope& scope) {
    return std::any_cast<const Studio::ShootSnapshot&>(scope.studio);
}

}  // namespace

std::optional<shoot::ShootScope> StudioShootHost::shootScope(bool chosenOnly) {
    std::optional<Studio::ShootSnapshot> snapshot = studio_.shootSnapshot(chosenOnly);
    if (!snapshot) return std::nullopt;
    shoot::ShootScope scope;
    scope.shots = snapshot->shots;
    scope.reference = snapshot->reference;
    scope.library = snapshot->library;
    scope.studio = std::move(*snapshot);
    return scope;
}

bool StudioShootHost::isScopeCurrent(const shoot::ShootScope& scope) const {
    return scope.studio.has_value() && studio_.isShootSnapshotCurrent(snapshotOf(scope));
}

void StudioShootHost::saveShootGrades(const std::unordered_map<Url, Grade>& grades, const shoot::ShootScope& scope,
                                      bool confirmReplace, const std::optional<CameraInput::Prepared>& prepared) {
    studio_.saveShootGrades(grades, snapshotOf(scope), confirmReplace, prepared);
}

std::optional<Url> StudioShootHost::currentURL() const {
    if (std::optional<Frame> frame = studio_.currentFrame()) return frame->url;
    return std::nullopt;
}

std::optional<std::string> StudioShootHost::failure(const Url& url) const {
    const auto& failures = studio_.failures();
    auto it = failures.find(url);
    if (it == failures.end()) return std::nullopt;
    return it->second;
}

}  // namespace kelmo
