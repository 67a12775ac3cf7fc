// The toolbar's panel toggles, the transport's moves of the playhead, the edit
// toolbar's selection commands and the strip's zoom.
#include <algorithm>

#include "timeline/editor/TimelineStudio.h"

namespace kelmo {

// The canvas panel excludes three other states, so turning it on first stops the preview, closes
// the mixer and drops the sound selection. Turning it off clears only the layer selection.
void TimelineStudio::toggleCanvas() {
    showsCanvas_ = !showsCanvas_;
    if (!showsCanvas_) {
        selectedLayer_.reset();
    } else {
        pausePreview();
        // The mixer is closed here by hand. toggleSolo() runs only while a sound is soloed, so it
        // serves to end a solo and is not called when there is none.
        if (showsMixer_) {
            showsMixer_ = false;
            if (soloSound_) toggleSolo();
        }
        setSelectedSound(std::nullopt);
        inspectorTab_ = TimelineTab::canvas;
    }
    announce();
}

void TimelineStudio::toggleMixer() {
    if (showsMixer_) {
        closeMixer();
        return;
    }
    showsMixer_ = true;
    // The mixer and the canvas inspector never show together.
    showsCanvas_ = false;
    selectedLayer_.reset();
    announce();
}

void TimelineStudio::openExport() {
    pausePreview();
    showsExport_ = true;
    announce();
}

void TimelineStudio::closeExport() {
    if (!showsExport_) return;
    showsExport_ = false;
    announce();
}

void TimelineStudio::goToStart() {
    player_.seek(0);
    announce();
}

// Steps by the frame length of the cut under the playhead, so the step changes with the source: at
// 2.0 s with frames of 0.04 s, a count of -1 seeks to 1.96 s. With no cut or no media there,
// nothing moves.
void TimelineStudio::stepFrames(double count) {
    if (!draft_) return;
    const TimelineCut* cut = cutAtPlayhead();
    if (!cut) return;
    const TimelineMedia* media = draft_->mediaFor(cut->source);
    if (!media) return;
    const double t = playhead() + count * media->frameDuration;
    player_.seek(std::clamp(t, 0.0, draft_->duration));
    announce();
}

// With starts at 0, 4 and 9 s and a duration of 12 s, the second cut leads to 9 and the last one
// to 12, the end.
void TimelineStudio::goToNextClip() {
    const auto index = cutIndexAtPlayhead();
    if (!index) return;
    const std::size_t next = *index + 1;
    player_.seek(next < draft_->starts.size() ? draft_->starts[next] : draft_->duration);
    announce();
}

void TimelineStudio::togglePlayback() {
    player_.togglePlayback();
    announce();
}

void TimelineStudio::openClipChooser() {
    pausePreview();
    showsClipChooser_ = true;
    announce();
}

// Hiding the chooser calls back here, often after chooseClip() has cleared the flag; the early
// return then avoids a second announcement.
void TimelineStudio::closeClipChooser() {
    if (!showsClipChooser_) return;
    showsClipChooser_ = false;
    announce();
}

void TimelineStudio::chooseClip(const Frame& clip) {
    showsClipChooser_ = false;
    addClip(clip, false);
    announce();
}

// A selected layer goes before a selected sound, and the cut comes last. The command's integer
// value indexes all three tables, so their entries must keep the order of SelectionCommand; the
// third entry hides a layer but mutes a sound or a cut.
void TimelineStudio::applyToSelection(SelectionCommand command) {
    using Layer = TimelineDraft::LayerAction;
    using SoundKind = TimelineDraft::SoundAction::Kind;
    using CutKind = TimelineDraft::Action::Kind;
    if (currentLayer()) {
        static constexpr Layer layerCases[] = {Layer::split, Layer::duplicate, Layer::toggleHidden, Layer::remove};
        applyLayerAction(layerCases[int(command)]);
    } else if (currentSound()) {
        static constexpr SoundKind soundCases[] = {SoundKind::split, SoundKind::duplicate, SoundKind::toggleMute,
                                                   SoundKind::remove};
        applySoundAction(TimelineDraft::SoundAction::of(soundCases[int(command)]));
    } else {
        static constexpr CutKind cutCases[] = {CutKind::split, CutKind::duplicate, CutKind::toggleMute,
                                               CutKind::remove};
        applyCutAction(TimelineDraft::Action::of(cutCases[int(command)]));
    }
}

void TimelineStudio::zoomIn() {
    zoom_ = std::min(zoom_ * 2, kMaximumZoom);
    announce();
}

void TimelineStudio::zoomOut() {
    zoom_ = std::max(zoom_ * 0.5, kMinimumZoom);
    announce();
}

// Fit is the lowest zoom there is, so zoomOut() ends at the same value.
void TimelineStudio::zoomToFit() {
    zoom_ = kMinimumZoom;
    announce();
}

}  // namespace kelmo
