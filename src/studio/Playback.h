#pragma once
// The clip player the studio drives: it plays the current clip in real time through
// the develop chain, asking for the grade of every frame it develops.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "engine/develop/Looks.h"
#include "records/Frame.h"
#include "records/Grade.h"
#include "engine/sources/Source.h"

namespace kelmo {

class Playback {
public:
    // What the player applies to each frame: the grade, the look library, and whether
    // the viewer compares with the ungraded picture.
    struct FrameGrade {
        Grade grade;
        std::shared_ptr<const Engine::CubeLibrary> library = std::make_shared<const Engine::CubeLibrary>();
        bool comparing = false;
    };
    using GradeProvider = std::function<FrameGrade()>;
    // Called once on the main thread when playback ends or fails (with the failure text).
    using Completion = std::function<void(std::optional<std::string> failure)>;

    virtual ~Playback() = default;
    virtual void start(const Frame& frame, const Source& source, GradeProvider grade, Completion completion,
                       double startPosition) = 0;
    virtual void stop() = 0;
    // The position of the frame on show, as a fraction of the clip's duration.
    virtual double displayPosition() const = 0;
};

}  // namespace kelmo
