#pragma once
// What each control of the timeline editor shows, as a function of the editor's
// state: label, symbol, help text, whether it is enabled or checked. The window only
// binds these to its actions, so a disabled control also ignores its shortcut.
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace kelmo {

class TimelineStudio;

enum class TimelineControl {
    canvas, mixer, undo, redo, cancel, done, exportMovie,
    goToStart, previousFrame, playPause, nextFrame, nextClip,
    addClip, addAudio, cancelImport, split, duplicate, mute, remove, zoomOut, fit, zoomIn,
    count
};

struct ControlState {
    std::string label;
    std::string symbol;
    std::string help;
    std::string shortcut;  // Qt's portable key text ("Ctrl+Shift+K"); empty for none
    bool enabled = false;
    bool checked = false;  // the toggles' highlight
    bool shown = true;
    friend bool operator==(const ControlState&, const ControlState&) = default;
};

using ControlTable = std::array<ControlState, std::size_t(TimelineControl::count)>;

ControlTable timelineControls(const TimelineStudio& editor);

// The project summary candidates, widest first; the row shows the first that fits.
std::vector<std::string> summaryCandidates(const TimelineStudio& editor);

// The hint bar: the leading entry and its kind, and the fixed shortcut text.
struct HintBar {
    enum class Kind { exported, solo, notice, canvas, strip, sound };
    Kind kind = Kind::strip;
    std::string text;  // empty for the exported row, whose label is fixed
};
HintBar hintBar(const TimelineStudio& editor);
inline constexpr const char* kHintShortcuts = "Space  Play    \u00b7    Ctrl+B  Split";

// The transport readout: "00:03.20", "/  01:15.00" and the clip's file name.
struct TimeReadout {
    std::string time;
    std::string duration;
    std::string clipName;  // empty without a cut under the playhead
};
TimeReadout timeReadout(const TimelineStudio& editor);

}  // namespace kelmo
