#pragma once
// What the Grade Shoot sheet reviews: the shots in scope, the reference shot, the
// cube library and the document as they were when the sheet took them. The sheet
// measures and proposes on it; the studio compares it with the document again
// before it saves.
#include <optional>
#include <unordered_set>
#include <vector>

#include "engine/develop/Looks.h"
#include "platform/core/Url.h"
#include "projects/GradeSnapshot.h"
#include "projects/Session.h"
#include "records/Frame.h"

namespace kelmo {

struct ShootSnapshot {
    std::vector<Frame> shots;  // document order
    Url reference;             // the current shot at capture
    Engine::CubeLibrary library;
    Session album;
    GradeSnapshot grading;     // of the reference shot
    std::optional<std::unordered_set<Url>> chosen;  // the marks, when only chosen shots are reviewed
};

}  // namespace kelmo
