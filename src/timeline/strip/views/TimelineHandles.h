#pragma once
// The on-canvas transform handles: a transparent overlay that the editor lays exactly
// over the displayed canvas picture. It draws the selected video's turned outline,
// four corner grips, the round rotate grip and, while dragging, the yellow snapping
// guides; drags become new poses through TimelineHandleGesture, and assistive
// technologies get one adjustable element with the seven named actions. Every new
// pose goes to onChange with whether it is the first change of its gesture.
#include <QWidget>

#include <functional>

#include "timeline/strip/TimelineHandleDrag.h"

namespace kelmo {

class TimelinePointer;

class TimelineHandles : public QWidget {
    Q_OBJECT

public:
    using OnChange = std::function<void(const LayerPose&, bool first)>;

    explicit TimelineHandles(QWidget* parent = nullptr);

    // What the editor builds the overlay with; a running gesture keeps its own box.
    void setItem(const LayerPose& pose, bool fill, HandleSize pictureSize);
    void setOnChange(OnChange onChange) { onChange_ = std::move(onChange); }

    const LayerPose& pose() const { return pose_; }
    TimelineHandleBox box() const;
    const TimelineHandleGesture& gesture() const { return gesture_; }
    TimelinePointer* pointer() const { return pointer_; }

    // What the accessibility element runs.
    void perform(TimelineHandleAccess::Action action);
    void adjust(bool increment);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void send(const std::optional<HandleChange>& change);

    LayerPose pose_;
    bool fill_ = false;
    HandleSize picture_;
    OnChange onChange_;
    TimelineHandleGesture gesture_;
    TimelinePointer* pointer_;
};

}  // namespace kelmo
