/*
 * Hands the sheet's requests straight to the studio, which it holds by reference and must not
 * outlive, and turns its state into optionals where a value may be absent.
 */
#include "studio/StudioShootHost.h"

namespace kelmo {

std::optional<shoot::ShootScope> StudioShootHost::shootScope(bool chosenOnly) { return studio_.shootSnapshot(chosenOnly); }

bool StudioShootHost::isScopeCurrent(const shoot::ShootScope& scope) const {
    return studio_.isShootSnapshotCurrent(scope);
}

void StudioShootHost::saveShootGrades(const std::unordered_map<Url, Grade>& grades, const shoot::ShootScope& scope,
                                      bool confirmReplace, const std::optional<CameraInput::Prepared>& prepared) {
    studio_.saveShootGrades(grades, scope, confirmReplace, prepared);
}

std::optional<Url> StudioShootHost::currentURL() const {
    if (std::optional<Frame> frame = studio_.currentFrame()) return frame->url;
    return std::nullopt;
}

// The message is copied out because the studio's setFailures swaps in a whole new map; a URL with
// no entry gives nullopt.
std::optional<std::string> StudioShootHost::failure(const Url& url) const {
    const auto& failures = studio_.failures();
    auto it = failures.find(url);
    if (it == failures.end()) return std::nullopt;
    return it->second;
}

}  // namespace kelmo
