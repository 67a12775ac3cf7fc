#pragma once
// The one way the views show a popover: a frameless popup attached to the control
// that opened it, on the dark panel with a hairline, with an arrow on the side
// facing that control and pointing at its middle. It opens beyond the edge asked
// for and flips to the opposite edge when the screen has no room there; it slides
// along the edge to stay on the screen while the arrow keeps pointing at the
// control. Escape or a click elsewhere closes it, as for every popup. Content goes
// in the layout set on the popover, as in any widget; the arrow's room is the
// popover's own contents margin on that side.
#include <QFrame>
#include <QPainterPath>
#include <QPointer>

namespace kelmo {

class LensButton;

// The edge of the anchoring control the arrow points at; the popover lies beyond it.
enum class PopoverEdge { bottom, top, leading, trailing };

struct PopoverPlacement {
    QRect frame;       // the popover's window on the screen, arrow included
    PopoverEdge edge;  // the edge it ended up on
    int arrowAt = 0;   // the arrow's tip along the popover's arrow side, from its top or left
};

struct PopoverMetrics {
    static constexpr int kArrowDepth = 9;      // how far the arrow stands out of the panel
    static constexpr int kArrowHalfWidth = 10;
    static constexpr int kRadius = 10;         // the panel's corners
    static constexpr int kGap = 2;             // between the control and the arrow's tip
    static constexpr int kScreenMargin = 4;    // kept free at the screen's edges
};

// Where a popover whose panel is `body` large goes for a control at `anchor`, both in
// screen coordinates, on a screen whose free area is `screen`.
PopoverPlacement placePopover(QRect anchor, QSize body, QRect screen, PopoverEdge preferred);

// One of a popover's plain actions, as every popover shows them: the program's glass
// button, framed and unfilled, in the regular control size.
LensButton* popoverButton(const QString& title, QWidget* parent);

class Popover : public QFrame {
    Q_OBJECT

public:
    explicit Popover(QWidget* parent);

    // Sizes the popover to its content, places it at `anchor` and shows it.
    void popUp(QWidget* anchor, PopoverEdge edge = PopoverEdge::bottom);
    // A fixed width for the panel (the arrow's room comes on top when it is at a side).
    void setPanelWidth(int width);

    PopoverEdge arrowEdge() const { return edge_; }
    int arrowAt() const { return arrowAt_; }
    QWidget* anchor() const { return anchor_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setArrowEdge(PopoverEdge edge);
    QRect panelRect() const;
    // The panel with its arrow, `inset` inside the window's pixels.
    QPainterPath outline(qreal inset) const;
    void updateMask();

    PopoverEdge edge_ = PopoverEdge::bottom;
    int arrowAt_ = 0;
    int panelWidth_ = 0;
    QPointer<QWidget> anchor_;
};

}  // namespace kelmo
