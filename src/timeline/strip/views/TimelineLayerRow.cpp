/*
 * Shows one video layer as a bar on the time axis, or as a line of text when it lies outside the
 * movie, and turns mouse, menu and accessibility input into calls on one TimelineLayerGesture.
 * refresh() has to run before the row is of use: it stores the layout, hands the gesture its layer
 * and callbacks, and picks the pointer handler that fits the layer's position. Painting then reads
 * the layout, the selection and the gesture's current layer, so a change in the gesture shows up
 * only after update(). The accessibility class holds no state of its own and acts through the same
 * gesture.
 */
#include "timeline/strip/views/TimelineLayerRow.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <cmath>

#include "ui/Appearance.h"
#include "ui/Icons.h"
#include "timeline/model/TimelineDraft.h"
#include "timeline/strip/MotionMarkers.h"
#include "timeline/strip/views/MotionMarkersPainter.h"
#include "timeline/strip/views/TimelineRowArea.h"
#include "timeline/strip/views/TimelinePointer.h"

namespace kelmo {

namespace {
// Taken from the row area, so the fixed height and all the vertical centring below follow the one
// constant.
constexpr int kHeight = TimelineRowArea::kLayerRowHeight;

QColor tintOf(bool hidden) { return hidden ? QColor(142, 142, 147) : lensCyan(); }

// The colour comes in by value, so the caller's tint stays opaque and can be used again for the
// grips and symbols.
QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(float(alpha));
    return colour;
}

// One element: label, value, the selected state, the default action, the frame
// steps as the adjustable action and the three named actions.
class LayerRowAccessible : public QAccessibleWidget {
public:
    // The Slider role announces the row as adjustable, which is what makes the increase and
    // decrease actions below meaningful to assistive tools.
    explicit LayerRowAccessible(TimelineLayerRow* row) : QAccessibleWidget(row, QAccessible::Slider) {}

    // The cast holds because the constructor accepts nothing but a TimelineLayerRow.
    TimelineLayerRow* row() const { return static_cast<TimelineLayerRow*>(widget()); }

    // This and child() must agree. Reporting no children keeps the row's push button from
    // appearing as a second element; moving to the start is offered as a named action instead.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        const VideoLayer& layer = row()->gesture().shown();
        switch (t) {
            case QAccessible::Name: return QString::fromStdString(TimelineLayerText::label(layer));
            case QAccessible::Value:
                return QString::fromStdString(TimelineLayerText::value(layer));
            case QAccessible::Help: return QString::fromStdString(TimelineLayerText::help());
            default: return QAccessibleWidget::text(t);
        }
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.selected = row()->selected();
        s.selectable = true;
        return s;
    }

    // Each name listed here needs a matching branch in doAction(), which compares strings and
    // ignores a name it doesn't know.
    QStringList actionNames() const override {
        QStringList names = {pressAction(), increaseAction(), decreaseAction(), QString(TimelineLayerText::kTrimStart),
                             QString(TimelineLayerText::kTrimEnd), QString(TimelineLayerText::kMoveToStart)};
        return names;
    }
    void doAction(const QString& name) override {
        if (name == pressAction()) row()->gesture().selectAndSeek();
        else if (name == increaseAction()) row()->increment();
        else if (name == decreaseAction()) row()->decrement();
        else if (name == QLatin1String(TimelineLayerText::kTrimStart)) row()->trimStartOneFrame();
        else if (name == QLatin1String(TimelineLayerText::kTrimEnd)) row()->trimEndOneFrame();
        else if (name == QLatin1String(TimelineLayerText::kMoveToStart)) row()->gesture().moveToStart();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// Qt passes the meta-object's class name, so the literal has to include the namespace. For a row
// outside the movie the result is null, which lets Qt fall back to its standard widget interface,
// where the visible "Move to start" button can be reached as a child.
QAccessibleInterface* layerRowFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("kelmo::TimelineLayerRow") && object && object->isWidgetType()) {
        auto* row = static_cast<TimelineLayerRow*>(object);
        if (!row->gesture().outsideMovie()) return new LayerRowAccessible(row);
    }
    return nullptr;
}
}  // namespace

TimelineLayerRow::TimelineLayerRow(const Uuid& id, QWidget* parent) : TimelineRow(parent), id_(id) {
    // A static local is initialised once per process, so the first row built registers the factory
    // and later rows skip it.
    static const bool installed = [] {
        QAccessible::installFactory(layerRowFactory);
        return true;
    }();
    (void)installed;
    setFixedHeight(kHeight);
    setMouseTracking(false);
    pointer_ = new TimelinePointer(this);
    // Losing the pointer ends the gesture at once, and the repaint draws whatever layer the
    // gesture shows after that.
    pointer_->setLost([this] {
        gesture_.endGesture();
        update();
    });
    // Stays hidden until refresh() finds the layer outside the movie. Its position is set in
    // paintLine(), since it depends on the width of the text before it.
    moveToStart_ = new QPushButton(QStringLiteral("Move to start"), this);
    moveToStart_->setFixedHeight(22);
    moveToStart_->hide();
    connect(moveToStart_, &QPushButton::clicked, this, [this] { gesture_.moveToStart(); });
}

TimelineRow* makeTimelineLayerRow(const Uuid& id, QWidget* parent) { return new TimelineLayerRow(id, parent); }

void TimelineLayerRow::refresh(const TimelineRowContext& context, std::size_t index) {
    const auto& layers = context.layout.draft->canvas.layers;
    // An index past the last layer leaves the row exactly as it was, because nothing has been
    // assigned yet.
    if (index >= layers.size()) return;
    const VideoLayer& layer = layers[index];
    layout_ = context.layout;
    selected_ = context.selectedLayer == layer.id;
    StripPlayhead* player = context.player;
    // The gesture gets a function rather than a number, so it reads the playhead at the moment it
    // asks. Without a player the time is 0.
    gesture_.setLayer(layer, context.layout, selected_, [player] { return player ? player->time() : 0.0; });
    const Uuid id = layer.id;
    TimelineLayerGesture::Callbacks callbacks;
    // Both the function and the id are copied into the lambda, which outlives this call's context
    // and layer references. The guard covers a strip that passes no select function.
    callbacks.select = [select = context.selectLayer, id] {
        if (select) select(id);
    };
    callbacks.seek = context.seek;
    callbacks.edit = context.layerChange;
    gesture_.setCallbacks(std::move(callbacks));
    // A missing thumbnail assigns a null image, which also clears a picture left from an earlier
    // refresh.
    poster_ = context.thumbnail(layer.source) ? *context.thumbnail(layer.source) : QImage();
    // Must follow setLayer(), since the answer depends on the layer just set. The pointer handler
    // below captures it by value, so it keeps this answer until the next refresh.
    const bool outside = gesture_.outsideMovie();
    // The line of a layer outside the movie only selects on a press.
    pointer_->setSend([this, outside](const TimelinePointerEvent& e) {
        if (outside) {
            if (e.phase == TimelinePointerPhase::began) gesture_.select();
            return;
        }
        gesture_.handlePointer(e);
        update();
    });
    moveToStart_->setVisible(outside);
    // In a movie of length 0 there is no time to move the layer into, so the button shows but
    // can't be pressed.
    moveToStart_->setEnabled(context.layout.draft->duration != 0);
    setToolTip(outside ? QString() : QString::fromStdString(TimelineLayerText::help()));
    update();
}

QSize TimelineLayerRow::sizeHint() const { return {400, kHeight}; }

double TimelineLayerRow::movieDuration() const { return layout_ ? layout_->draft->duration : 0; }

// The order matters: contextMenuEvent() takes item 0 as the hide toggle and item 1 as the move.
QStringList TimelineLayerRow::menuTitles() const {
    return {gesture_.layer().hidden ? QStringLiteral("Show layer") : QStringLiteral("Hide layer"),
            QStringLiteral("Move to start")};
}

// The four steps differ in mode and sign. With a frame step of 0.04 s, moving right and trimming
// the start pass +0.04, while moving left and trimming the end pass -0.04, so both trims bring an
// edge inwards.
void TimelineLayerRow::increment() { gesture_.nudge(TimelineLayerEdit::Mode::move, gesture_.frameStep()); }
void TimelineLayerRow::decrement() { gesture_.nudge(TimelineLayerEdit::Mode::move, -gesture_.frameStep()); }
void TimelineLayerRow::trimStartOneFrame() { gesture_.nudge(TimelineLayerEdit::Mode::trimStart, gesture_.frameStep()); }
void TimelineLayerRow::trimEndOneFrame() { gesture_.nudge(TimelineLayerEdit::Mode::trimEnd, -gesture_.frameStep()); }

void TimelineLayerRow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    const QStringList titles = menuTitles();
    QAction* hide = menu.addAction(titles[0]);
    QAction* start = menu.addAction(titles[1]);
    start->setEnabled(gesture_.canMoveToStart());
    // exec() blocks until the menu closes and returns null when it is dismissed, which matches
    // neither action and changes nothing.
    QAction* chosen = menu.exec(event->globalPos());
    if (chosen == hide) gesture_.toggleHidden();
    else if (chosen == start) gesture_.moveToStart();
    // Accepting keeps the event from travelling on to the parent widget.
    event->accept();
}

void TimelineLayerRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath background;
    background.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(background, QColor(255, 255, 255, 8));
    // Before the first refresh there is no layout, and paintBar() dereferences it, so only the
    // background is drawn.
    if (!layout_) return;
    if (gesture_.outsideMovie()) paintLine(painter);
    else paintBar(painter);
}

// Lays the parts out from left to right with x as the cursor. The symbol takes 10 to 24 and the
// name starts at 30; a name 100 wide puts the note at 30 + 100 + 8 = 138, and the button follows 8
// after the note.
void TimelineLayerRow::paintLine(QPainter& painter) {
    const VideoLayer& layer = gesture_.layer();
    const QColor tint = tintOf(layer.hidden);
    int x = 10;
    painter.drawPixmap(QRect(x, (kHeight - 14) / 2, 14, 14),
                       symbolPixmap(QStringLiteral("square.stack.3d.up"), {14, 14}, tint, devicePixelRatioF()));
    x += 20;
    const QFontMetrics metrics(font());
    // Cutting the middle keeps the file extension readable. The widths below are measured on the
    // shortened text, so the note closes up to it.
    const QString name = metrics.elidedText(QString::fromStdString(layer.source.lastPathComponent()), Qt::ElideMiddle, 180);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(QRect(x, 0, metrics.horizontalAdvance(name), kHeight), Qt::AlignVCenter, name);
    x += metrics.horizontalAdvance(name) + 8;
    const QString outside = QStringLiteral("Outside movie");
    painter.setPen(secondaryText());
    painter.drawText(QRect(x, 0, metrics.horizontalAdvance(outside), kHeight), Qt::AlignVCenter, outside);
    x += metrics.horizontalAdvance(outside) + 8;
    moveToStart_->adjustSize();
    moveToStart_->move(x, (kHeight - moveToStart_->height()) / 2);
}

void TimelineLayerRow::paintBar(QPainter& painter) {
    const VideoLayer& shown = gesture_.shown();
    const bool hasPoster = !poster_.isNull();
    // Decides which parts the bar shows; the code below only places them.
    const TimelineLayerBar bar = TimelineLayerBar::of(shown, gesture_.preview().has_value(), *layout_, selected_, hasPoster);
    const QColor tint = tintOf(shown.hidden);
    // A very short layer would vanish at its true width, so a bar 0.4 wide is drawn 2 wide.
    const QRectF frame(bar.startX, 0, std::max(bar.width, 2.0), kHeight);
    QPainterPath shape;
    shape.addRoundedRect(frame, 6, 6);
    painter.save();
    // Everything up to the matching restore() is cut to the rounded shape, which is what rounds
    // the outer corners of the grips.
    painter.setClipPath(shape);
    painter.fillPath(shape, withAlpha(tint, selected_ ? 0.29 : 0.15));
    const bool keyed = !shown.motion.keys.empty();
    if (bar.label) {
        QFont label = systemFont(11, QFont::Medium);
        painter.setFont(label);
        const QFontMetrics metrics(label);
        const double pad = selected_ ? 13 : 7;
        // Motion markers sit along the bottom edge, so a layer with keys gives up 9 there and its
        // label centre rises by 4.5.
        const double bottom = keyed ? 9 : 0;
        const QRectF line = frame.adjusted(pad, 0, -pad, -bottom);
        double x = line.left();
        const double cy = line.center().y();
        if (bar.poster) {
            QPainterPath clip;
            const QRectF picture(x, cy - 9, 32, 18);
            clip.addRoundedRect(picture, 3, 3);
            painter.save();
            // Intersecting keeps the bar's own clip in force; replacing it would let the poster
            // spill out of a narrow bar.
            painter.setClipPath(clip, Qt::IntersectClip);
            painter.setOpacity(shown.hidden ? 0.4 : 1);
            // Fills the 32 by 18 box and crops the excess evenly. A 1080 by 1920 poster scales to
            // about 32 by 57, of which the middle 18 rows stay visible.
            const QSizeF scaled = QSizeF(poster_.size()).scaled(picture.size(), Qt::KeepAspectRatioByExpanding);
            painter.drawImage(QRectF(picture.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled), poster_);
            painter.restore();
            x += 32 + 5;
        }
        painter.drawPixmap(QRectF(x, cy - 6, 12, 12).toRect(),
                           symbolPixmap(shown.hidden ? QStringLiteral("eye.slash.fill") : QStringLiteral("square.stack.3d.up.fill"),
                                        {12, 12}, tint, devicePixelRatioF()));
        x += 12 + 5;
        if (bar.name) {
            // Chevron and time are taken off the right end first and the name gets the rest. With
            // right at 200, the chevron leaves 183 and a time 40 wide leaves 138; if x is 60, the
            // name has 78.
            double right = line.right();
            if (bar.chevron) {
                painter.drawPixmap(QRectF(right - 12, cy - 6, 12, 12).toRect(),
                                   symbolPixmap(QStringLiteral("chevron.right.2"), {12, 12}, tint, devicePixelRatioF()));
                right -= 12 + 5;
            }
            if (!bar.timeText.empty()) {
                const QString time = QString::fromStdString(bar.timeText);
                const double w = metrics.horizontalAdvance(time);
                painter.setPen(bar.timeIsRange ? palette().color(QPalette::Text) : secondaryText());
                painter.drawText(QRectF(right - w, line.top(), w, line.height()), Qt::AlignVCenter, time);
                right -= w + 5;
            }
            painter.setPen(palette().color(QPalette::Text));
            // The lower bound of 0 matters when the fixed parts have already used up the line and
            // right lies left of x.
            const QString name = metrics.elidedText(QString::fromStdString(shown.source.lastPathComponent()),
                                                    Qt::ElideMiddle, int(std::max(0.0, right - x)));
            painter.drawText(QRectF(x, line.top(), std::max(0.0, right - x), line.height()), Qt::AlignVCenter, name);
        }
    }
    if (bar.grips) {
        for (double gx : {frame.left(), frame.right() - bar.gripWidth}) {
            const QRectF grip(gx, 0, bar.gripWidth, kHeight);
            painter.fillRect(grip, tint);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 178));
            painter.drawRoundedRect(QRectF(grip.center().x() - 1, kHeight / 2.0 - 7, 2, 14), 1, 1);
        }
    }
    // Drops the bar's clip before the border and the markers, so neither is cut by the rounded
    // shape.
    painter.restore();
    const double border = selected_ ? 2 : 1;
    painter.setPen(QPen(withAlpha(tint, selected_ ? 1 : 0.45), border));
    painter.setBrush(Qt::NoBrush);
    // A pen straddles its path, so insetting by half its width keeps the whole stroke inside the
    // bar: 1 for the selected border of 2.
    painter.drawRoundedRect(frame.adjusted(border / 2, border / 2, -border / 2, -border / 2), 6, 6);
    if (bar.markers) {
        const MotionMarkers::Placement placed =
            MotionMarkers::place(shown.motion.keys, shown.start, shown.end, shown.offset, *layout_);
        // The placement is relative to the bar, so its shift is added to the bar's start; the
        // markers end 2 above the row's bottom.
        paintMotionMarkers(painter, placed, QPointF(bar.startX + placed.shift, kHeight - 2 - MotionMarkers::kHeight));
    }
}

}  // namespace kelmo
