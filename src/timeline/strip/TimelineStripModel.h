#pragma once
// The strip of the timeline editor, without its widgets: what the editor hands it
// (its draft, zoom, player, selection and callbacks), the strip's own state (the
// visible rectangle, the cut under the playhead, the reorder drag and the trim in
// progress), its geometry, and the gestures over the ruler and the cut lane. The
// strip owns no timeline data: every edit goes back to the editor through a
// callback, which applies it to its draft and hands the strip the new one.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "records/Uuid.h"
#include "timeline/model/TimelineDraft.h"
#include "timeline/strip/StripPlayhead.h"
#include "timeline/strip/TimelineLayout.h"
#include "timeline/strip/TimelinePeek.h"
#include "timeline/strip/TimelinePointerEvent.h"

namespace kelmo {

struct TimelineStripCallbacks {
    std::function<void(const Uuid&)> selectSound;                          // onSelectSound
    std::function<void(const TimelineSound&)> soundChange;                 // onSoundChange
    std::function<void(const TimelineDraft::Action&, std::size_t)> cutAction;  // onCutAction
    std::function<void(const std::optional<Uuid>&)> selectLayer;           // onSelectLayer
    std::function<void(const VideoLayer&)> layerChange;                    // onLayerChange
    // The two values the editor shares with the strip: written by the strip.
    std::function<void(const std::optional<TimelinePeek>&)> peekChanged;
    std::function<void(const std::optional<Uuid>&)> selectedSoundChanged;
    // Scrolls the strip so that content x `x` is at the left edge of the view.
    std::function<void(double)> scrollTo;
};

class TimelineStripModel {
public:
    // Layout.
    static constexpr double kInset = 6;          // content inset left and right
    static constexpr double kVerticalInset = 4;  // content inset top and bottom
    static constexpr double kLanesHeight = 109;  // ruler 23, gap 5, cut lane 81
    static constexpr double kBaseHeight = 125;   // lanes plus insets and the row area's top
    // The cut lane.
    static constexpr double kRulerBand = 28;
    static constexpr double kLaneTop = 28;
    static constexpr double kLaneHeight = 81;
    static constexpr double kCellGap = 4;
    static constexpr double kTrimZone = 15;
    static constexpr double kReorderThreshold = 5;
    static constexpr double kKeySnap = 6;
    static constexpr double kScrollMargin = 16;
    static constexpr double kScrollStep = 18;
    static constexpr double kDraggedOpacity = 0.84;
    static constexpr double kLengthLabelWidth = 150;
    static constexpr double kTrimHandleWidth = 12;
    static constexpr double kDropWidth = 4;
    static constexpr double kDropHeight = 108;
    static constexpr double kFollowFraction = 0.15;

    TimelineStripModel();

    // What the editor hands the strip on every rebuild.
    void setDraft(std::shared_ptr<const TimelineDraft> draft);
    const TimelineDraft& draft() const { return *draft_; }
    const std::shared_ptr<const TimelineDraft>& sharedDraft() const { return draft_; }
    void setZoom(double zoom) { zoom_ = zoom; }
    double zoom() const { return zoom_; }
    void setPlayer(StripPlayhead* player) { player_ = player; }
    StripPlayhead* player() const { return player_; }
    void setCallbacks(TimelineStripCallbacks callbacks) { callbacks_ = std::move(callbacks); }
    void setSelectedSound(std::optional<Uuid> id) { selectedSound_ = id; }
    const std::optional<Uuid>& selectedSound() const { return selectedSound_; }
    void setSelectedLayer(std::optional<Uuid> id) { selectedLayer_ = id; }
    const std::optional<Uuid>& selectedLayer() const { return selectedLayer_; }

    // Geometry for the width the strip is offered: the spacing (the same object while
    // nothing changed), the window of the visible rectangle and the layout of both.
    TimelineLayout layout(double offeredWidth);
    // The width the spacing is made for: (offered − 12, at least 1) × zoom.
    double stripWidth(double offeredWidth) const;
    // The scrolled content's width in whole pixels: the spacing and the insets, rounded
    // up, except that a width a rounding error past a whole pixel is that pixel, so
    // cuts that exactly fill the strip never scroll.
    static int contentWidth(const TimelineSpacing& spacing);
    // 38 points per layer and 46 per sound.
    int rowsExtent() const;
    int shownRows() const;
    double stripHeight() const { return shownRows() + kBaseHeight; }
    double playheadHeight() const { return shownRows() + kLanesHeight; }

    // The scroll view's report of the visible part of the content.
    void setVisibleRect(const StripRect& rect) { visibleRect_ = rect; }
    const StripRect& visibleRect() const { return visibleRect_; }

    // The playhead: shown unless a trim or a reorder runs, and only with cuts.
    bool playheadVisible() const;
    // The playhead's report of the player's time: the cut under it is written only
    // when it changes; true when it did.
    bool playheadMoved(double time);
    const std::optional<std::size_t>& currentCut() const { return currentCut_; }
    // Keeps the playhead in view: jumps when it leaves, putting it 15 % from the left.
    void followPlayhead(double time, const TimelineLayout& layout);
    // After a width change: the playhead in the middle of the view.
    void centrePlayhead(const TimelineLayout& layout);

    // The cut lane.
    std::optional<std::size_t> current() const;
    bool cellSelected(std::size_t index) const;
    std::optional<std::ptrdiff_t> pinned() const;
    void handlePointer(const TimelinePointerEvent& event, const TimelineLayout& layout);
    void endGesture();
    // Where the drop indicator's left edge goes, when it shows.
    std::optional<double> dropIndicatorX(const TimelineLayout& layout) const;
    // How far a trim handle of cut `index` is drawn from its edge while it is dragged.
    double trimHandleShift(bool isStart, std::size_t index, const TimelineLayout& layout) const;
    // A cell this wide shows the cut's length.
    static bool showsLength(double cellWidth) { return cellWidth > kLengthLabelWidth; }

    struct MenuItem {
        std::string title;  // empty for the divider
        bool enabled = true;
        std::optional<TimelineDraft::Action> action;
    };
    std::vector<MenuItem> cutMenu(std::size_t index) const;
    void runMenuItem(const MenuItem& item, std::size_t index);
    // The cell's default accessibility action.
    void selectCut(std::size_t index);
    // A trim handle's accessibility step: one frame later (`up`) or earlier.
    void stepTrim(bool isStart, std::size_t index, bool up);
    // The ruler's accessibility step: one second later or earlier, within the timeline.
    void stepRuler(bool up);

    // The rows' selections.
    void selectLayer(const Uuid& id);
    void selectSound(const Uuid& id);

    // Gesture state.
    const std::optional<std::size_t>& dragIndex() const { return dragIndex_; }
    double dragOffset() const { return dragOffset_; }
    const std::optional<std::size_t>& dropIndex() const { return dropIndex_; }
    const std::optional<TimelinePeek>& trimPeek() const { return trimPeek_; }

private:
    void stopForEdit();
    void writeSelectedSound(std::optional<Uuid> id);
    void autoScroll(double x);

    std::shared_ptr<const TimelineDraft> draft_;
    double zoom_ = 1;
    StripPlayhead* player_ = nullptr;
    TimelineStripCallbacks callbacks_;
    std::optional<Uuid> selectedSound_;
    std::optional<Uuid> selectedLayer_;

    StripRect visibleRect_;
    TimelineSpacingCache spacingCache_;
    std::optional<std::size_t> currentCut_;
    std::optional<std::size_t> dragIndex_;
    double dragOffset_ = 0;
    std::optional<std::size_t> dropIndex_;
    std::optional<TimelinePeek> trimPeek_;
};

}  // namespace kelmo
