/*
 * Turns the timeline editor's present state into what its views show: the state of each button, a
 * summary in several lengths, a hint and a time readout. The functions read the editor through a
 * const reference and keep nothing between calls, so their results are snapshots to be asked for
 * again after a change. An absent draft is a normal state and mostly leads to disabled buttons or
 * a zero duration.
 */
#include "timeline/editor/TimelineControls.h"

#include <cmath>

#include "timeline/editor/TimelineStudio.h"

namespace kelmo {

namespace {
// Leaves checked and shown at their defaults, so code that sets them must do so after the table
// entry is assigned.
ControlState control(std::string label, std::string symbol, std::string help, std::string shortcut, bool enabled) {
    ControlState c;
    c.label = std::move(label);
    c.symbol = std::move(symbol);
    c.help = std::move(help);
    c.shortcut = std::move(shortcut);
    c.enabled = enabled;
    return c;
}
}  // namespace

ControlTable timelineControls(const TimelineStudio& e) {
    using C = TimelineControl;
    ControlTable t;
    auto at = [&](C c) -> ControlState& { return t[std::size_t(c)]; };
    const auto& draft = e.draft();
    const bool hasCuts = e.cutCount() > 0;
    const bool importing = e.importing();
    // While an export runs the editor column is inert; only the export card reacts.
    const bool live = !e.exporting();

    at(C::canvas) = control("Canvas", "rectangle.on.rectangle", "Canvas, video layers and motion  Ctrl+Shift+K",
                            "Ctrl+Shift+K", live && hasCuts);
    at(C::canvas).checked = e.showsCanvas();
    at(C::mixer) = control("Mixer", "slider.horizontal.3", "Show audio mixer  Ctrl+Shift+M", "Ctrl+Shift+M",
                           live && draft.has_value());
    at(C::mixer).checked = e.showsMixer();
    at(C::undo) = control("Undo", "arrow.uturn.backward", "Undo timeline edit  Ctrl+Z", "Ctrl+Z",
                          live && draft && !draft->undo.empty());
    at(C::redo) = control("Redo", "arrow.uturn.forward", "Redo timeline edit  Ctrl+Shift+Z", "Ctrl+Shift+Z",
                          live && draft && !draft->redo.empty());
    // Cancel works without a draft and during an import; Done needs a draft and no import under
    // way.
    at(C::cancel) = control("Cancel", "", "", "", live);
    at(C::done) = control("Done", "", "Keep the timeline in this project", "", live && draft && !importing);
    at(C::exportMovie) =
        control("Export movie", "square.and.arrow.up", "", "Ctrl+E", live && hasCuts && !importing);

    const bool transport = live && draft && hasCuts;
    const bool playing = e.player().playing();
    at(C::goToStart) = control("Go to start", "backward.end.fill", "Go to start", "", transport);
    at(C::previousFrame) = control("Previous frame", "backward.frame.fill", "Previous frame  \u2190", "Left", transport);
    at(C::playPause) = control(playing ? "Pause" : "Play", playing ? "pause.fill" : "play.fill",
                               "Play or pause  Space", "Space", transport);
    at(C::nextFrame) = control("Next frame", "forward.frame.fill", "Next frame  \u2192", "Right", transport);
    at(C::nextClip) = control("Next clip", "forward.end.fill", "Next clip", "", transport);

    // The edit toolbar's target: the selected layer, else the selected sound, else the cut.
    const VideoLayer* layer = e.currentLayer();
    const TimelineSound* sound = layer ? nullptr : e.currentSound();
    const TimelineCut* cut = e.cutAtPlayhead();
    const double time = e.player().time();
    const double duration = draft ? draft->duration : 0;
    bool canSplit = false, canDuplicate = false, muted = false;
    if (layer) {
        // The draft is read here without a test, so currentLayer must be null while there is no
        // draft.
        canSplit = draft->canSplitLayer(*layer, time);
        canDuplicate = draft->canvas.layers.size() < TimelineCanvas::kMaximumLayers;
    } else if (sound) {
        // A sound covers its trimmed length from its offset on: offset 4, start 1 and end 6 give
        // an end of 9. It can be split from about 4.01 to 8.99, and duplicated if the movie runs
        // on past 9 by more than 0.001.
        const double end = sound->offset + sound->end - sound->start;
        canSplit = time - sound->offset >= 0.01 && end - time >= 0.01;
        canDuplicate = end < duration - 0.001;
        muted = sound->muted;
    } else if (draft) {
        canSplit = draft->locate(time).has_value();
        canDuplicate = hasCuts;
        muted = cut && cut->muted;
    }
    // A cut whose media is not found counts as silent. As with layers, a cut at the playhead must
    // imply a draft, which is read without a test.
    bool cutHasSound = false;
    if (cut)
        if (const TimelineMedia* media = draft->mediaFor(cut->source)) cutHasSound = media->hasAudio;

    // Among the edit buttons, an import blocks only adding clips and audio; the others stay
    // usable.
    const bool edits = live && draft.has_value();
    at(C::addClip) = control("Add clip", "plus", "", "", edits && !importing);
    at(C::addAudio) = control("Add audio", "waveform.badge.plus", "Add audio at the playhead  Ctrl+Shift+I",
                              "Ctrl+Shift+I", edits && hasCuts && !importing);
    // Add audio and Cancel import take turns: exactly one of them is shown.
    at(C::addAudio).shown = !importing;
    at(C::cancelImport) = control("Cancel import", "", "", "", importing);
    at(C::cancelImport).shown = importing;
    at(C::split) = control("Split", "scissors", "Split at playhead  Ctrl+B", "Ctrl+B", edits && canSplit);
    const char* noRoom = "No room after this audio. Trim the end first.";
    at(C::duplicate) = control("Duplicate", "plus.square.on.square",
                               layer ? "Duplicate video layer  Ctrl+D"
                                     : (canDuplicate ? "Duplicate after selection  Ctrl+D" : noRoom),
                               "Ctrl+D", edits && canDuplicate);
    // The label names what a press will do, while the symbol shows the present state: a hidden
    // layer reads "Show" with a crossed-out eye. With no layer or sound selected, the button needs
    // a cut that has sound.
    if (layer)
        at(C::mute) = control(layer->hidden ? "Show" : "Hide", layer->hidden ? "eye.slash" : "eye",
                              "Toggle layer visibility  M", "M", edits);
    else
        at(C::mute) = control(muted ? "Unmute" : "Mute", muted ? "speaker.slash" : "speaker.wave.2",
                              "Mute selection  M", "M", edits && (sound || cutHasSound));
    at(C::remove) = control("Remove clip", "trash", "Remove from timeline  Delete", "Delete",
                            edits && (hasCuts || sound || layer));
    // The zoom is compared exactly with its limits, 1 and 16: at 1 Zoom out and Fit are off, while
    // at 15.9 Zoom in is still on.
    at(C::zoomOut) = control("Zoom out", "minus.magnifyingglass", "Zoom out", "", edits && e.zoom() != 1);
    at(C::fit) = control("Fit", "", "Fit timeline", "", edits && e.zoom() != 1);
    at(C::zoomIn) = control("Zoom in", "plus.magnifyingglass", "Zoom in", "", edits && e.zoom() != 16 && hasCuts);
    return t;
}

// Gives the same summary from longest to shortest, dropping first the title, then the length.
// Without a draft there is just the title, so callers must not count on three entries. One cut
// reads "1 clip", none "0 clips".
std::vector<std::string> summaryCandidates(const TimelineStudio& e) {
    const std::string title = e.host().projectTitle();
    if (!e.draft()) return {title};
    const std::size_t n = e.cutCount();
    const std::string count = std::to_string(n) + (n == 1 ? " clip" : " clips");
    const std::string length = TimelineDraft::timecode(e.draft()->duration, true);
    const std::string dot = "  \u00b7  ";
    return {title + dot + count + dot + length, count + dot + length, count};
}

// The first match wins, so the order is the priority: an exported movie hides all other hints, and
// a solo preview hides a pending notice. The canvas hint wins even when a sound is selected.
HintBar hintBar(const TimelineStudio& e) {
    if (e.exportedURL()) return {HintBar::Kind::exported, ""};
    if (e.soloSound()) return {HintBar::Kind::solo, "Previewing one track   \u00b7   Export includes the full mix"};
    if (e.notice()) return {HintBar::Kind::notice, *e.notice()};
    if (e.showsCanvas())
        return {HintBar::Kind::canvas,
                "Drag to move   \u00b7   Corners resize   \u00b7   Alt to ignore guides   \u00b7   V1 sets movie length"};
    if (!e.currentSound())
        return {HintBar::Kind::strip,
                "Drag the ruler to scrub   \u00b7   Drag clips to reorder   \u00b7   Drag blue edges to trim"};
    return {HintBar::Kind::sound, "Drag audio to move   \u00b7   Drag either edge to trim   \u00b7   M to mute"};
}

// Without a draft the duration is formatted from 0; with no cut at the playhead clipName keeps its
// default.
TimeReadout timeReadout(const TimelineStudio& e) {
    TimeReadout r;
    r.time = TimelineDraft::timecode(e.player().time(), true);
    r.duration = "/  " + TimelineDraft::timecode(e.draft() ? e.draft()->duration : 0, true);
    if (const TimelineCut* cut = e.cutAtPlayhead()) r.clipName = cut->source.lastPathComponent();
    return r;
}

}  // namespace kelmo
