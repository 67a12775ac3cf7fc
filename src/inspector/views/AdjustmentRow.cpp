/*
 * Paints one adjustment as a label line over a slider track and turns mouse input into edits of
 * the studio. Press and move go through commitAt(), which maps x to a value, commits it and asks
 * for a repaint; the paint then reads the value back, so the thumb shows what was stored rather
 * than where the pointer is. dragging_ links press, move and release. An accessibility wrapper
 * exposes the same row and routes its two actions to step().
 */
#include "inspector/views/AdjustmentRow.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "ui/Appearance.h"
#include "ui/Icons.h"
#include "inspector/views/InspectorGather.h"
#include "studio/Studio.h"

namespace kelmo {

namespace {
// trackRect() and sizeHint() both build on these three, 16 + 3 + 17 = 36 points in all, so the
// track ends at the row's lower edge.
constexpr int kLineHeight = 16, kLineSpacing = 3, kTrackHeight = 17;
constexpr int kSymbolWidth = 15, kSymbolSpacing = 6;

QFont lineFont() { return systemFont(12, QFont::Medium); }

QLinearGradient trackGradient(TrackTint tint, qreal left, qreal right) {
    QLinearGradient gradient(left, 0, right, 0);
    switch (tint) {
        case TrackTint::warmth:
            gradient.setColorAt(0, QColor(64, 140, 255));
            gradient.setColorAt(0.5, QColor(142, 142, 147));
            gradient.setColorAt(1, QColor(255, 149, 0));
            break;
        case TrackTint::tint:
            gradient.setColorAt(0, QColor(52, 199, 89));
            gradient.setColorAt(0.5, QColor(142, 142, 147));
            gradient.setColorAt(1, QColor(255, 45, 85));
            break;
        case TrackTint::flat:
            gradient.setColorAt(0, QColor(255, 255, 255, 66));
            gradient.setColorAt(1, QColor(255, 255, 255, 66));
            break;
    }
    return gradient;
}

void capsule(QPainter& painter, const QRectF& rect, const QBrush& brush) {
    QPainterPath path;
    // Half the shorter side gives round ends: 1.5 for the 3-point track, 0.5 for the tick, which
    // is 1 wide and 7 high.
    const qreal radius = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, brush);
}

// The row as one accessibility element: its label, its value text and the two steps.
class AccessibleAdjustment : public QAccessibleWidget {
public:
    explicit AccessibleAdjustment(AdjustmentRow* row) : QAccessibleWidget(row, QAccessible::Slider) {}
    AdjustmentRow* row() const { return static_cast<AdjustmentRow*>(widget()); }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return row()->label();
        if (t == QAccessible::Value) return row()->valueText();
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return 0; }
    QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
    void doAction(const QString& name) override {
        if (name == increaseAction()) row()->step(true);
        else if (name == decreaseAction()) row()->step(false);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// Qt asks with the class name from the meta-object, so this string must match namespace and class
// exactly; null leaves other objects to the remaining factories.
QAccessibleInterface* accessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("kelmo::AdjustmentRow") && object && object->isWidgetType())
        return new AccessibleAdjustment(static_cast<AdjustmentRow*>(object));
    return nullptr;
}
}  // namespace

AdjustmentRow::AdjustmentRow(Studio& studio, AdjustmentSpec spec, QWidget* parent)
    : QWidget(parent), studio_(studio), label_(spec.label), spec_(spec) {
    // The static makes the first row install the factory and later rows skip it; the comma
    // expression supplies a value because installFactory() returns nothing.
    static const bool installed = (QAccessible::installFactory(accessibleFactory), true);
    (void)installed;
    // The copied spec still views the caller's text; viewing label_ instead keeps the label valid
    // as long as the row.
    spec_.label = label_;
    setFont(lineFont());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setToolTip(QString::fromStdString(adjustmentHelp(spec_.label)));
    setAccessibleName(label());
}

void AdjustmentRow::setLabel(const std::string& label) {
    if (label == label_) return;
    label_ = label;
    // Assigning label_ may move its characters, so the view is set again before adjustmentHelp()
    // reads it.
    spec_.label = label_;
    setToolTip(QString::fromStdString(adjustmentHelp(spec_.label)));
    setAccessibleName(this->label());
    update();
}

double AdjustmentRow::value() const { return currentAdjustment(studio_, spec_.field); }
QString AdjustmentRow::valueText() const { return QString::fromStdString(kelmo::valueText(spec_.field, value())); }

QRect AdjustmentRow::trackRect() const { return QRect(0, kLineHeight + kLineSpacing, width(), kTrackHeight); }

QSize AdjustmentRow::sizeHint() const { return QSize(240, kLineHeight + kLineSpacing + kTrackHeight); }
QSize AdjustmentRow::minimumSizeHint() const { return QSize(80, sizeHint().height()); }

void AdjustmentRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal opacity = isEnabled() ? 1 : 0.45;
    painter.setOpacity(opacity);
    const double shown = value();

    // The label line.
    const QRect line(0, 0, width(), kLineHeight);
    const QPixmap symbol = symbolPixmap(QString::fromUtf8(spec_.symbol.data(), int(spec_.symbol.size())),
                                        QSize(11, 11), secondaryText(), devicePixelRatioF());
    painter.drawPixmap(QPointF((kSymbolWidth - 11) / 2.0, (kLineHeight - 11) / 2.0), symbol);
    const QString text = valueText();
    const QFontMetrics metrics(font());
    const int valueWidth = metrics.horizontalAdvance(text);
    painter.setPen(differsFromDefault(spec_.field, shown) ? lensCyan() : secondaryText());
    painter.drawText(QRect(width() - valueWidth, 0, valueWidth, kLineHeight), Qt::AlignRight | Qt::AlignVCenter, text);
    const int labelLeft = kSymbolWidth + kSymbolSpacing;
    // The value takes its full width first and the label gets the rest: in a row 240 wide with a
    // value of 30, 240 - 30 - 6 - 21 = 183. The floor of 0 covers rows too narrow for both.
    const int labelWidth = std::max(0, width() - valueWidth - kSymbolSpacing - labelLeft);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(labelLeft, 0, labelWidth, kLineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(label(), Qt::ElideMiddle, labelWidth));

    // The track.
    const QRectF track = trackRect();
    const qreal mid = track.center().y();
    // The geometry counts from the track's left edge; trackRect() starts at x = 0, so its numbers
    // serve as row coordinates unchanged.
    const TrackGeometry g = trackGeometry(spec_, shown, track.width());
    capsule(painter, QRectF(track.left(), mid - 1.5, track.width(), 3),
            trackGradient(trackTint(spec_.field), track.left(), track.right()));
    capsule(painter, QRectF(g.fillLeft, mid - 1.5, g.fillWidth, 3), lensCyan());
    if (g.tickLeft) capsule(painter, QRectF(*g.tickLeft, mid - 3.5, 1, 7), QColor(255, 255, 255, 117));
    const QRectF thumb(g.thumbLeft, mid - kThumbDiameter / 2, kThumbDiameter, kThumbDiameter);
    // Without this the pen left from the label would outline the shadow and the thumb.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 46));
    painter.drawEllipse(thumb.translated(0, 1).adjusted(-1, -1, 1, 1));
    painter.setBrush(QColor(0, 0, 0, 77));
    painter.drawEllipse(thumb.translated(0, 1));
    painter.setBrush(Qt::white);
    painter.drawEllipse(thumb);
}

void AdjustmentRow::commitAt(double x) {
    // Qt sends moves to the pressed widget even beyond its edges, so x can be below 0 or above the
    // width here. The width is the one paintEvent() uses, which keeps pointer and thumb on the
    // same scale.
    commitAdjustment(studio_, spec_, trackValue(spec_, x, trackRect().width()));
    update();
}

void AdjustmentRow::mousePressEvent(QMouseEvent* event) {
    // The base handler ignores the event, which lets a parent widget take presses on the label
    // line or with another button.
    if (event->button() != Qt::LeftButton || !trackRect().contains(event->position().toPoint())) {
        QWidget::mousePressEvent(event);
        return;
    }
    dragging_ = true;
    commitAt(event->position().x());
}

void AdjustmentRow::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) commitAt(event->position().x());
}

void AdjustmentRow::mouseReleaseEvent(QMouseEvent* event) {
    // A double-click arrives as press, release, double-click, release. Its handler clears
    // dragging_, so the last release returns here and starts no tile refresh.
    if (!dragging_ || event->button() != Qt::LeftButton) return;
    dragging_ = false;
    studio_.refreshLookTiles();
}

void AdjustmentRow::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Replaces Qt's default of handling the second press as a mouse press, so no value is
    // committed under the pointer. There is no track test, so the label line resets the row too.
    dragging_ = false;
    resetAdjustment(studio_, spec_);
    update();
}

void AdjustmentRow::step(bool increment) {
    stepAdjustment(studio_, spec_, increment);
    update();
}

}  // namespace kelmo
