#pragma once
// The playhead over the strip: a white 2-point line with a shadow and a handle on
// top, centred on the player's time. It takes no mouse input. It is the only part of
// the strip that follows the player's time; moving it repaints just its own strip.
#include <QWidget>

namespace kelmo {

class TimelinePlayheadOverlay final : public QWidget {
public:
    static constexpr int kWidth = 10;
    static constexpr int kHandleHeight = 13;

    explicit TimelinePlayheadOverlay(QWidget* parent = nullptr);

    // Puts the line's centre on content x `x`, from content y `top`, `height` long.
    void place(double x, int top, int height);
    double lineX() const { return lineX_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double lineX_ = 0;
    double fraction_ = 0;  // the line's sub-point position inside the widget
};

}  // namespace kelmo
