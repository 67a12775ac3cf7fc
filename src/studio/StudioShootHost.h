#pragma once
// The Grade Shoot sheet's view of the studio: its shoot snapshot, the check that
// it is still current, the save of the reviewed grades, and the few published
// values the sheet reads.
#include "shoot/ShootStudio.h"
#include "studio/Studio.h"

namespace kelmo {

class StudioShootHost final : public shoot::ShootHost {
public:
    explicit StudioShootHost(Studio& studio) : studio_(studio) {}

    std::optional<shoot::ShootScope> shootScope(bool chosenOnly) override;
    bool isScopeCurrent(const shoot::ShootScope& scope) const override;
    void saveShootGrades(const std::unordered_map<Url, Grade>& grades, const shoot::ShootScope& scope,
                         bool confirmReplace, const std::optional<CameraInput::Prepared>& prepared) override;
    bool autoCamera() const override { return studio_.autoCamera(); }
    bool choosing() const override { return studio_.view().choosing(); }
    std::size_t selectionCount() const override { return studio_.selectionCount(); }
    std::size_t itemCount() const override { return studio_.album().items.size(); }
    std::optional<Url> currentURL() const override;
    std::optional<std::string> failure(const Url& url) const override;

private:
    Studio& studio_;
};

}  // namespace kelmo
