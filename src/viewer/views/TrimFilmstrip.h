#pragma once
// The trim sheet's filmstrip: twelve thumbnails with the cut-away parts darkened, the
// kept range framed in the accent colour, the playhead, and two handles just outside
// the kept range. A press or drag on the thumbnails scrubs; a handle drag reports its
// horizontal move since the press as a fraction of the strip's width. The handles are
// adjustable for assistive technology: their value is the point's timecode, and the
// increase and decrease actions step the point by one frame. It keeps no edit state:
// the sheet sets what it shows.
#include <QWidget>

#include <map>

#include "platform/pixel/Bitmap.h"
#include "viewer/TrimEdits.h"

class QImage;

namespace kelmo {

class TrimHandle;

class TrimFilmstrip : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 70;
    static constexpr int kInset = 16;  // at left and right, where the handles sit at the ends

    explicit TrimFilmstrip(QWidget* parent = nullptr);

    struct Marks {
        double duration = 1;
        double inPoint = 0;
        double outPoint = 1;
        double current = 0;  // the playhead's time
    };
    void setMarks(const Marks& marks);
    // The tiles of a revision; the same revision again keeps the pictures it has.
    void setThumbnails(const std::map<int, pixel::Bitmap>& thumbnails, int revision);
    const Marks& marks() const { return marks_; }

    // The strip's width W (the widget less its insets) and x(t) from its leading edge.
    double stripWidth() const;
    double xOf(double seconds) const;
    TrimHandle* handle(TrimEdits::Point which) const;

signals:
    void scrubbed(double fraction);
    void handleDragged(kelmo::TrimEdits::Point which, double translation);
    void handleReleased(kelmo::TrimEdits::Point which);
    void handleStepped(kelmo::TrimEdits::Point which, int direction);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void placeHandles();
    void scrubAt(double x);

    Marks marks_;
    std::map<int, QImage> thumbnails_;
    TrimHandle* in_;
    TrimHandle* out_;
    int revision_ = -1;
    bool scrubbing_ = false;
};

// One handle: a 14 × 65 accent bar with a grip, in a 24 × 69 touch area.
class TrimHandle : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTouchWidth = 24;
    static constexpr int kTouchHeight = 69;

    TrimHandle(TrimEdits::Point which, TrimFilmstrip* strip);
    TrimEdits::Point point() const { return which_; }
    // The accessible value: the point's timecode.
    QString value() const { return value_; }
    void setValue(const QString& value);
    // The adjustable actions.
    void increase();
    void decrease();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TrimEdits::Point which_;
    TrimFilmstrip* strip_;
    QString value_;
    double pressX_ = 0;
    bool dragging_ = false;
};

}  // namespace kelmo
