/*
 * Draws the trim strip and turns mouse and accessibility input into signals, without changing the
 * marks itself. setMarks() stores the times, updates the handles' spoken values and moves the
 * handles; the owner is expected to call it again in answer to a signal. Times map to pixels
 * through xOf(), measured from the strip's leading edge, kInset inside the widget. The handles are
 * child widgets that take their own mouse events and emit through the strip, so a listener
 * connects to the strip alone.
 */
#include "viewer/views/TrimFilmstrip.h"

#include "ui/Appearance.h"
#include "ui/PictureImage.h"
#include "viewer/TrimTasks.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kelmo {

namespace {

// In the strip's height of 70 the cells start at 6 and the frame at 4, so the frame reaches 2
// pixels past the thumbnails above and below.
constexpr double kCellHeight = 58;
constexpr double kFrameHeight = 62;
constexpr double kHandleWidth = 14;
constexpr double kHandleHeight = 65;

// What assistive technology sees of a handle: an adjustable value.
class TrimHandleAccessible final : public QAccessibleWidget {
public:
    explicit TrimHandleAccessible(TrimHandle* handle) : QAccessibleWidget(handle, QAccessible::Slider) {}
    QString text(QAccessible::Text kind) const override {
        auto* handle = static_cast<TrimHandle*>(widget());
        if (kind == QAccessible::Value) return handle->value();
        return QAccessibleWidget::text(kind);
    }
    QStringList actionNames() const override {
        return {QAccessibleActionInterface::increaseAction(), QAccessibleActionInterface::decreaseAction()};
    }
    void doAction(const QString& name) override {
        auto* handle = static_cast<TrimHandle*>(widget());
        if (name == QAccessibleActionInterface::increaseAction()) handle->increase();
        else if (name == QAccessibleActionInterface::decreaseAction()) handle->decrease();
    }
};

// Qt asks the factory by meta-object class name, so the string must match the class with its
// namespace; renaming either would silently drop the custom interface. A null result lets Qt try
// its other factories.
QAccessibleInterface* handleAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("kelmo::TrimHandle") && object && object->isWidgetType())
        return new TrimHandleAccessible(static_cast<TrimHandle*>(object));
    return nullptr;
}

void installAccessibleFactory() {
    // The static initialiser runs once, however many strips are created.
    static const bool installed = [] {
        QAccessible::installFactory(handleAccessible);
        return true;
    }();
    (void)installed;
}

}  // namespace

TrimFilmstrip::TrimFilmstrip(QWidget* parent) : QWidget(parent) {
    installAccessibleFactory();
    setFixedHeight(kHeight);
    setMinimumWidth(2 * kInset + 120);
    setCursor(Qt::PointingHandCursor);
    in_ = new TrimHandle(TrimEdits::Point::in, this);
    out_ = new TrimHandle(TrimEdits::Point::out, this);
    in_->setAccessibleName(QStringLiteral("In point"));
    out_->setAccessibleName(QStringLiteral("Out point"));
    placeHandles();
}

TrimHandle* TrimFilmstrip::handle(TrimEdits::Point which) const { return which == TrimEdits::Point::in ? in_ : out_; }

// At least 1, since scrubbing and handle drags divide by it, even before the widget has a useful
// width.
double TrimFilmstrip::stripWidth() const { return std::max(1, width() - 2 * kInset); }

// With a strip 600 wide, 5 seconds of a 20 second clip lie at 150. A duration of zero or less puts
// every time at 0 instead of dividing by it.
double TrimFilmstrip::xOf(double seconds) const {
    return marks_.duration > 0 ? seconds / marks_.duration * stripWidth() : 0;
}

void TrimFilmstrip::setMarks(const Marks& marks) {
    marks_ = marks;
    in_->setValue(QString::fromStdString(trimTimecode(marks.inPoint)));
    out_->setValue(QString::fromStdString(trimTimecode(marks.outPoint)));
    placeHandles();
    update();
}

void TrimFilmstrip::setThumbnails(const std::map<int, pixel::Bitmap>& thumbnails, int revision) {
    // revision_ starts at -1, so a first set numbered 0 or higher is taken. Changed tiles under an
    // unchanged number are not picked up.
    if (revision == revision_) return;
    revision_ = revision;
    thumbnails_.clear();
    for (const auto& [index, bitmap] : thumbnails) thumbnails_.emplace(index, pictureImage(bitmap));
    update();
}

void TrimFilmstrip::placeHandles() {
    const double centre = kHeight / 2.0;
    const auto place = [&](TrimHandle* handle, double x) {
        handle->setGeometry(int(std::lround(kInset + x - TrimHandle::kTouchWidth / 2.0)),
                            int(std::lround(centre - TrimHandle::kTouchHeight / 2.0)), TrimHandle::kTouchWidth,
                            TrimHandle::kTouchHeight);
    };
    // The bars sit outside the kept range: the in bar's right edge and the out bar's left edge
    // touch their points. For an in point at 0 the touch area starts at -3 and the bar covers 2 to
    // 16, which is why the inset must hold a whole bar.
    place(in_, xOf(marks_.inPoint) - kHandleWidth / 2);
    place(out_, xOf(marks_.outPoint) + kHandleWidth / 2);
}

void TrimFilmstrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeHandles();
}

void TrimFilmstrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double w = stripWidth();
    const double top = (kHeight - kCellHeight) / 2;
    // From here on x is measured from the strip's leading edge, so results of xOf() are used
    // directly.
    painter.translate(kInset, 0);

    const double cell = w / kTrimThumbnailCount;
    for (int i = 0; i < kTrimThumbnailCount; ++i) {
        const QRectF rect(i * cell, top, cell, kCellHeight);
        painter.fillRect(rect, QColor(255, 255, 255, i % 2 ? 31 : 20));
        auto found = thumbnails_.find(i);
        if (found == thumbnails_.end() || found->second.isNull()) continue;
        // Filled into the cell and clipped to it.
        const QImage& image = found->second;
        // The larger ratio fills the cell without gaps: a 160 × 90 picture in a 50 × 58 cell
        // scales by 0.644 to about 103 × 58, and the sides are cut off.
        const double scale = std::max(rect.width() / image.width(), rect.height() / image.height());
        const QSizeF size(image.width() * scale, image.height() * scale);
        const QRectF target(rect.center().x() - size.width() / 2, rect.center().y() - size.height() / 2,
                            size.width(), size.height());
        // Saving and restoring keeps this cell's clip from hiding the later cells, the shades and
        // the frame.
        painter.save();
        painter.setClipRect(rect);
        painter.drawImage(target, image);
        painter.restore();
    }
    const QColor shade(0, 0, 0, 168);
    const double xin = xOf(marks_.inPoint), xout = xOf(marks_.outPoint);
    painter.fillRect(QRectF(0, top, std::max(0.0, xin), kCellHeight), shade);
    painter.fillRect(QRectF(xout, top, std::max(0.0, w - xout), kCellHeight), shade);

    // The kept range, stroked inside its bounds.
    const double frameTop = (kHeight - kFrameHeight) / 2;
    painter.setPen(QPen(lensCyan(), 2));
    painter.setBrush(Qt::NoBrush);
    // The 2-pixel pen straddles its path, so the path lies 1 pixel inside: points at 100 and 300
    // give a path from 101 to 299. A range narrower than 2 pixels falls back to width 0.
    painter.drawRect(QRectF(xin + 1, frameTop + 1, std::max(0.0, xout - xin - 2), kFrameHeight - 2));

    // The playhead with its soft shadow.
    const double xp = xOf(marks_.current) - 1;
    painter.setPen(Qt::NoPen);
    // The wider, fainter layer goes first and the narrower one overlaps it, so the shadow darkens
    // towards the line.
    for (int spread = 2; spread >= 1; --spread) {
        painter.setBrush(QColor(0, 0, 0, 28));
        painter.drawRoundedRect(QRectF(xp - spread, -spread + 1, 2 + 2 * spread, kHeight + 2 * spread - 2), spread,
                                spread);
    }
    painter.fillRect(QRectF(xp, 0, 2, kHeight), Qt::white);
}

// No clamping happens here; both callers pass an x within the strip. In a widget 632 wide, x = 166
// gives (166 - 16) / 600 = 0.25.
void TrimFilmstrip::scrubAt(double x) { emit scrubbed((x - kInset) / stripWidth()); }

// Only a left press on the thumbnail band starts a scrub; anything else goes to the base class.
// The press itself already reports a position.
void TrimFilmstrip::mousePressEvent(QMouseEvent* event) {
    const double y = event->position().y();
    const double top = (kHeight - kCellHeight) / 2;
    const double x = event->position().x();
    if (event->button() != Qt::LeftButton || y < top || y > top + kCellHeight || x < kInset ||
        x > width() - kInset) {
        QWidget::mousePressEvent(event);
        return;
    }
    scrubbing_ = true;
    scrubAt(x);
}

void TrimFilmstrip::mouseMoveEvent(QMouseEvent* event) {
    // Qt keeps sending moves to the pressed widget when the pointer leaves it, so x is clamped and
    // the fraction stays between 0 and 1.
    if (scrubbing_) scrubAt(std::clamp(event->position().x(), double(kInset), double(width() - kInset)));
}

void TrimFilmstrip::mouseReleaseEvent(QMouseEvent* event) {
    if (scrubbing_ && event->button() == Qt::LeftButton) scrubbing_ = false;
}

TrimHandle::TrimHandle(TrimEdits::Point which, TrimFilmstrip* strip) : QWidget(strip), which_(which), strip_(strip) {
    setFixedSize(kTouchWidth, kTouchHeight);
    setCursor(Qt::SizeHorCursor);
    setFocusPolicy(Qt::NoFocus);
}

void TrimHandle::setValue(const QString& value) {
    // The marks are set again for changes that leave this point alone, such as a moving playhead;
    // an equal text must not be announced again.
    if (value_ == value) return;
    value_ = value;
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent changed(this, value);
        QAccessible::updateAccessibility(&changed);
    }
}

// The signal only asks for a step; value_ changes when new marks arrive through setValue().
void TrimHandle::increase() { emit strip_->handleStepped(which_, 1); }
void TrimHandle::decrease() { emit strip_->handleStepped(which_, -1); }

void TrimHandle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centred in the 24 × 69 touch area, the bar leaves 5 pixels at each side and 2 above and
    // below.
    const QRectF bar((width() - kHandleWidth) / 2, (height() - kHandleHeight) / 2, kHandleWidth, kHandleHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(lensCyan());
    painter.drawRoundedRect(bar, 5, 5);
    painter.setBrush(QColor(0, 0, 0, 166));
    painter.drawRoundedRect(QRectF(bar.center().x() - 1, bar.center().y() - 13, 2, 26), 1, 1);
}

void TrimHandle::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    dragging_ = true;
    // Global coordinates are needed because the handle moves under the pointer while it is
    // dragged; a local x would shift with it and distort the distance.
    pressX_ = event->globalPosition().x();
    emit strip_->handleDragged(which_, 0);  // the drag starts at once
}

void TrimHandle::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return;
    // This is the whole distance since the press, not the step since the last move: 60 pixels
    // right on a strip of 600 gives 0.1, and a move left is negative. It is not limited here, so
    // the receiver must keep the point in range.
    emit strip_->handleDragged(which_, (event->globalPosition().x() - pressX_) / strip_->stripWidth());
}

void TrimHandle::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing another button during a drag does not end it, and a release without a drag reports
    // nothing.
    if (!dragging_ || event->button() != Qt::LeftButton) return;
    dragging_ = false;
    emit strip_->handleReleased(which_);
}

}  // namespace kelmo
