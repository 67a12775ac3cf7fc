#pragma once
// What the shell's tests share: the application (Kelmo, with its studio) in the views'
// test shell (ui/StudioShell.h), whose studio is the application's.
#include <memory>

#include "app/Kelmo.h"
#include "ui/StudioShell.h"

namespace kelmo::test {

struct Shell : StudioShell {
    std::unique_ptr<Kelmo> kelmo;

    // `player` is the studio's clip player (none: the studio plays nothing).
    explicit Shell(ProjectActions actions = {}, std::shared_ptr<Playback> player = nullptr) : StudioShell(Unmade{}) {
        kelmo = std::make_unique<Kelmo>(environment(std::move(player)), std::move(actions));
        adopt(kelmo->studio());
    }
};

}  // namespace kelmo::test
