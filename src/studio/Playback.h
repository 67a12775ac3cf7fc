#pragma once
// The clip player the studio drives: it plays the current clip in real time through
// the develop chain, asking for the grade of every frame it develops, and publishes
// each developed frame for the viewer. The studio owns one for the main viewer
// (Studio::feed); the trim sheet makes its own. Main thread only.
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/develop/Looks.h"
#include "engine/sources/Source.h"
#include "platform/pixel/Bitmap.h"
#include "records/Frame.h"
#include "records/Grade.h"

namespace kelmo {

class Playback : public QObject {
    Q_OBJECT

public:
    // The published value that changed.
    enum class Property { display, muted };
    Q_ENUM(Property)

    // The last frame shown.
    struct Display {
        std::optional<pixel::Bitmap> image;   // the developed frame, 8-bit RGBA in sRGB
        std::optional<pixel::Bitmap> before;  // the same without the grade (only its crop), when comparing
        double position = 0;                  // where the frame lies, a fraction of the clip's duration
    };

    // What the player applies to each frame: the grade, the look library, and whether
    // the viewer compares with the ungraded picture.
    struct FrameGrade {
        Grade grade;
        std::shared_ptr<const Engine::CubeLibrary> library = std::make_shared<const Engine::CubeLibrary>();
        bool comparing = false;
    };
    using GradeProvider = std::function<FrameGrade()>;
    // Told on the main thread when playback ends by itself (no message) or fails (the
    // sentence to show). The player never stops itself: it may tell again until its
    // owner stops it.
    using Completion = std::function<void(std::optional<std::string> failure)>;

    using QObject::QObject;
    ~Playback() override = default;

    // Plays `frame`'s clip (within its trim) from `startPosition`, a fraction of the
    // clip, after stopping what played before. Never fails; problems come through
    // `completion`.
    virtual void start(const Frame& frame, const Source& source, GradeProvider grade, Completion completion,
                       double startPosition) = 0;
    // Ends the playback and drops everything still in flight; safe when idle.
    virtual void stop() = 0;

    virtual const Display& display() const = 0;
    // Preview sound off (initially true); a change applies to a running playback at once.
    virtual bool muted() const = 0;
    virtual void setMuted(bool muted) = 0;

    // The position of the frame on show, as a fraction of the clip's duration.
    double displayPosition() const { return display().position; }

signals:
    void changed(kelmo::Playback::Property property);
};

}  // namespace kelmo
