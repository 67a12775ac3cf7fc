#pragma once
// The pointer rules of one video layer's row in the strip, and what its bar shows. A
// press selects the layer and picks what a drag does: on the bar (or within 3 points
// of it) it moves the layer, and on a selected bar's edge zones (a third of the bar,
// at most 11 points) it trims that edge. A movement past 3 points makes a preview,
// which follows the pointer through TimelineLayerEdit (snapping unless Alt is held,
// read at every event); the release hands over the preview once when it differs from
// the layer. A release without a preview seeks, snapped to a keyframe within 6 points
// and, for a press on the bar, kept inside the layer. The row never edits the draft.
#include <functional>
#include <optional>
#include <string>

#include "timeline/model/TimelineCanvas.h"
#include "timeline/strip/TimelineLayerEdit.h"
#include "timeline/strip/TimelineLayout.h"
#include "timeline/strip/TimelinePointerEvent.h"

namespace kelmo {

class TimelineLayerGesture {
public:
    static constexpr double kClickTravel = 3;  // points
    static constexpr double kPressSlack = 3;   // points outside the bar that still take it
    static constexpr double kEdgeZone = 11;    // points, at most a third of the bar
    static constexpr double kKeySnap = 6;      // points, exclusive

    struct Callbacks {
        std::function<void()> select;
        std::function<void(double)> seek;
        std::function<void(const VideoLayer&)> edit;
    };

    // What the row shows and edits now; set before every event. `playhead` is read
    // for the snap targets at each event.
    void setLayer(const VideoLayer& layer, const TimelineLayout& layout, bool selected,
                  std::function<double()> playhead);
    void setCallbacks(Callbacks callbacks) { callbacks_ = std::move(callbacks); }

    void handlePointer(const TimelinePointerEvent& event);
    // A gesture whose release was lost: its state goes and nothing is sent.
    void endGesture();

    // A frame step through accessibility: the same limits as a drag, no snapping.
    void nudge(TimelineLayerEdit::Mode mode, double delta);
    void toggleHidden();
    void moveToStart();
    void selectAndSeek();
    void select();
    bool canMoveToStart() const;

    const std::optional<TimelineLayerEdit::Mode>& mode() const { return mode_; }
    const std::optional<VideoLayer>& preview() const { return preview_; }
    const VideoLayer& shown() const { return preview_ ? *preview_ : layer_; }
    const VideoLayer& layer() const { return layer_; }

    // The layer starts at or after the movie's end: the row is a plain line.
    bool outsideMovie() const;
    // One frame of the layer's clip; 0 when its media is missing.
    double frameStep() const;

private:
    double startX() const;
    double endX() const;
    double clickTime(double x, bool alt) const;
    TimelineLayerEdit edit() const;

    VideoLayer layer_;
    std::optional<TimelineLayout> layout_;
    bool selected_ = false;
    std::function<double()> playhead_;
    Callbacks callbacks_;
    std::optional<TimelineLayerEdit::Mode> mode_;
    std::optional<VideoLayer> preview_;
};

// The parts of a layer's bar, each left out below its width.
struct TimelineLayerBar {
    double startX = 0;
    double width = 0;      // may be below 2; drawn at least 2 wide
    bool label = false;    // the label line (> 38)
    bool grips = false;    // selected and > 14
    bool markers = false;  // has keys and > 10
    bool name = false;     // > 62
    bool poster = false;   // a poster is given and > 128
    bool chevron = false;  // runs past the movie's end and > 96
    std::string timeText;  // the range while dragging (> 230), else the length (> 170)
    bool timeIsRange = false;
    double gripWidth = 0;  // min(width / 3, 9)

    static TimelineLayerBar of(const VideoLayer& shown, bool previewing, const TimelineLayout& layout, bool selected,
                               bool hasPoster);
};

namespace TimelineLayerText {
// "Video layer, name.mov"
std::string label(const VideoLayer& layer);
// "00:01.00, 00:04.00 long, visible": the layer's whole length, also past the movie's end
std::string value(const VideoLayer& shown);
std::string help();
inline constexpr const char* kTrimStart = "Trim start one frame";
inline constexpr const char* kTrimEnd = "Trim end one frame";
inline constexpr const char* kMoveToStart = "Move to start";
}  // namespace TimelineLayerText

}  // namespace kelmo
