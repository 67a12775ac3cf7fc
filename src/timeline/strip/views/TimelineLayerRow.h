#pragma once
// The row of one video layer in the strip's row area: a bar on the strip's time axis
// (or, for a layer that starts at or after the movie's end, a line saying so with a
// "Move to start" button). The pointer selects, seeks, moves and trims through
// TimelineLayerGesture; the context menu hides or shows the layer and moves it to the
// start; accessibility moves and trims it frame by frame.
#include <QPointer>

#include <memory>

#include "timeline/strip/TimelineLayerGesture.h"
#include "timeline/strip/views/TimelineRow.h"

class QPushButton;

namespace kelmo {

class TimelinePointer;

class TimelineLayerRow final : public TimelineRow {
    Q_OBJECT

public:
    TimelineLayerRow(const Uuid& id, QWidget* parent = nullptr);

    Uuid rowId() const override { return id_; }
    void refresh(const TimelineRowContext& context, std::size_t index) override;

    TimelineLayerGesture& gesture() { return gesture_; }
    TimelinePointer* pointer() const { return pointer_; }
    QPushButton* moveToStartButton() const { return moveToStart_; }
    bool selected() const { return selected_; }
    double movieDuration() const;
    // The menu's items as they stand: "Hide layer" or "Show layer", then "Move to start".
    QStringList menuTitles() const;

    // What the accessibility element runs.
    void increment();
    void decrement();
    void trimStartOneFrame();
    void trimEndOneFrame();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void paintBar(QPainter& painter);
    void paintLine(QPainter& painter);

    Uuid id_;
    std::shared_ptr<const TimelineRowContext> context_;
    std::optional<TimelineLayout> layout_;
    TimelineLayerGesture gesture_;
    bool selected_ = false;
    QImage poster_;
    TimelinePointer* pointer_;
    QPushButton* moveToStart_;
};

// The factory the strip gives its row area.
TimelineRow* makeTimelineLayerRow(const Uuid& id, QWidget* parent);

}  // namespace kelmo
