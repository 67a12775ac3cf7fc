/*
 * Draws and animates a capsule button. Free functions compute geometry, fill and pressed look from
 * plain values, and the widget feeds them its state and the shared desktop settings. Setters store
 * a value and ask for a repaint, plus a new layout where the size may depend on it. The pressed
 * and released signals move press_ between 0 and 1. Painting composes the whole button in an
 * offscreen image, darkens that, and then draws it with the opacity and scale for the current
 * press.
 */
#include "ui/LensButton.h"

#include <QEvent>
#include <QFocusEvent>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

#include "ui/ClearPixmap.h"
#include "ui/DesktopSettings.h"
#include "ui/Icons.h"

namespace kelmo {

namespace {
constexpr int kSymbolSpacing = 6;

bool isLarge(ControlSize size) { return size == ControlSize::large || size == ControlSize::extraLarge; }

// Asked again at each paint, so a changed setting shows at the next repaint, which the
// constructor's connection to the settings requests.
bool highVisibility() {
    const auto& settings = DesktopSettings::shared();
    return settings.reduceTransparency() || settings.increasedContrast();
}

int symbolSide(const QFont& font) {
    // pixelSize is -1 for a font sized in points, which is then converted at 96 dpi: 12 pt gives
    // 16 pixels, and 16 * 1.2 rounds to a symbol side of 19. Small fonts stop at 12.
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : int(std::lround(font.pointSizeF() * 4 / 3));
    return std::max(12, int(std::lround(pixels * 1.2)));
}

// Adds `amount` (negative darkens) to every colour channel of a premultiplied image.
void adjustBrightness(QImage& image, qreal amount) {
    const int delta = int(std::lround(amount * 255));
    if (delta == 0) return;
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = row[x];
            const int a = qAlpha(p);
            if (a == 0) continue;
            // In a premultiplied image the change must shrink with alpha. A full press gives a
            // delta of -26; at alpha 128 that becomes -13. The clamp to the pixel's alpha keeps
            // the premultiplied rule that no channel exceeds it, and fully transparent pixels are
            // skipped.
            const int d = delta * a / 255;
            auto channel = [&](int c) { return std::clamp(c + d, 0, a); };
            row[x] = qRgba(channel(qRed(p)), channel(qGreen(p)), channel(qBlue(p)), a);
        }
    }
}
}  // namespace

LensMetrics lensMetrics(ControlSize size, bool framed, bool iconOnly, QSize label) {
    const bool large = isLarge(size);
    // A large framed button with a label 80 wide is 80 + 2 * 14 = 108 wide and 36 high. An
    // icon-only button ignores the label's width, but without a frame its height still follows the
    // label.
    const int padding = (iconOnly || !framed) ? 0 : (large ? 14 : 9);
    const int width = iconOnly ? 30 : label.width() + 2 * padding;
    const int height = framed ? ((large && !iconOnly) ? 36 : 30) : label.height();
    return {QSize(width, height), padding};
}

LensLook lensLook(bool enabled, qreal press, bool reduceMotion) {
    // Values outside 0 to 1 are cut off first, so the look never goes past a full press. Half a
    // press gives brightness -0.05 and scale 0.99.
    press = std::clamp<qreal>(press, 0, 1);
    LensLook look;
    look.opacity = enabled ? 1 : 0.55;
    look.brightness = -0.1 * press;
    look.scale = reduceMotion ? 1 : 1 - 0.02 * press;
    return look;
}

int lensPressDuration(bool reduceMotion) { return reduceMotion ? 0 : 120; }

QGradientStops lensFill(bool prominent, bool visible) {
    if (prominent)
        return {{0, QColor::fromRgbF(0.045f, 0.4f, 0.98f)},
                {0.5, QColor(18, 92, 240)},
                {1, QColor::fromRgbF(0.12f, 0.21f, 0.87f)}};
    QColor first = QColor::fromRgbF(0.03f, 0.1f, 0.18f), second = first;
    // High visibility makes the navy opaque instead of translucent. The prominent gradient is
    // opaque already and does not depend on it.
    first.setAlphaF(visible ? 1 : 0.6f);
    second.setAlphaF(visible ? 1 : 0.46f);
    return {{0, first}, {1, second}};
}

qreal lensBorderOpacity(bool visible) { return visible ? 0.6 : 0.29; }

LensButton::LensButton(QWidget* parent) : QAbstractButton(parent) {
    // Focus comes by Tab only; a click does not take it from another widget.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    animation_ = new QVariantAnimation(this);
    animation_->setEasingCurve(QEasingCurve::OutQuad);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        press_ = value.toReal();
        update();
    });
    // Qt also emits released when the pointer is dragged off a held button, and pressed when it
    // comes back, so the look follows the pointer without extra tracking.
    connect(this, &QAbstractButton::pressed, this, [this] { pressChanged(true); });
    connect(this, &QAbstractButton::released, this, [this] { pressChanged(false); });
    // The settings object outlives every button; passing this as context ends the connection when
    // the button is destroyed.
    connect(&DesktopSettings::shared(), &DesktopSettings::changed, this, [this] { update(); });
}

LensButton::LensButton(const QString& text, QWidget* parent) : LensButton(parent) { setText(text); }

void LensButton::setProminent(bool on) {
    prominent_ = on;
    update();
}

void LensButton::setFramed(bool on) {
    framed_ = on;
    restyle();
}

void LensButton::setIconOnly(bool on) {
    iconOnly_ = on;
    restyle();
}

void LensButton::setControlSize(ControlSize size) {
    controlSize_ = size;
    restyle();
}

void LensButton::setLabelFrame(int horizontalPadding, std::optional<int> height) {
    labelPadding_ = horizontalPadding;
    labelHeight_ = height;
    restyle();
}

void LensButton::setSymbol(const QString& name, const QColor& color) {
    symbol_ = name;
    symbolColor_ = color;
    restyle();
}

void LensButton::setTint(const QColor& color) {
    if (color == tint_) return;
    tint_ = color;
    // Colour does not affect the size, so a repaint is enough here, unlike in the setters that go
    // through restyle.
    update();
}

void LensButton::restyle() {
    updateGeometry();
    update();
}

void LensButton::changeEvent(QEvent* event) {
    // The label is measured in the button's font, so a new font changes the size hint.
    if (event->type() == QEvent::FontChange) updateGeometry();
    QAbstractButton::changeEvent(event);
}

QSize LensButton::labelSize() const {
    const QFontMetrics metrics(font());
    const bool hasSymbol = !symbol_.isEmpty();
    const bool hasText = !text().isEmpty();
    const int side = symbolSide(font());
    // A symbol of side 16 and a title 50 wide with a label padding of 4 give 16 + 6 + 50 + 8 = 80.
    // The gap counts only when both parts are present, and a height set by setLabelFrame replaces
    // the measured one.
    int width = (hasSymbol ? side : 0) + (hasSymbol && hasText ? kSymbolSpacing : 0) +
                (hasText ? metrics.horizontalAdvance(text()) : 0);
    width += 2 * labelPadding_;
    const int height = labelHeight_ ? *labelHeight_ : std::max(metrics.height(), hasSymbol ? side : 0);
    return {width, height};
}

QSize LensButton::sizeHint() const { return lensMetrics(controlSize_, framed_, iconOnly_, labelSize()).size; }

QSize LensButton::minimumSizeHint() const { return sizeHint(); }

bool LensButton::pressAnimating() const { return animation_->state() == QAbstractAnimation::Running; }

void LensButton::pressChanged(bool down) {
    const bool reduce = DesktopSettings::shared().reduceMotion();
    const qreal target = down ? 1 : 0;
    // Stopped before the branch below, since a running animation would otherwise overwrite the
    // value set at once under reduced motion.
    animation_->stop();
    const int duration = lensPressDuration(reduce);
    if (duration == 0) {
        press_ = target;
        update();
        return;
    }
    animation_->setDuration(duration);
    // Starts from the current amount, so a release at 0.6 eases from 0.6 to 0 and does not jump to
    // 1 first.
    animation_->setStartValue(press_);
    animation_->setEndValue(target);
    animation_->start();
}

void LensButton::focusInEvent(QFocusEvent* event) {
    // Focus gained for another reason, such as the window becoming active again, clears the flag
    // and shows no ring.
    keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

void LensButton::focusOutEvent(QFocusEvent* event) {
    keyboardFocus_ = false;
    QAbstractButton::focusOutEvent(event);
}

// The hit area is the capsule, not the rectangle, so clicks in the cut-off corners do nothing.
bool LensButton::hitButton(const QPoint& pos) const {
    QPainterPath capsule;
    const qreal radius = height() / 2.0;
    capsule.addRoundedRect(QRectF(rect()), radius, radius);
    return capsule.contains(QPointF(pos));
}

void LensButton::paintEvent(QPaintEvent*) {
    const qreal ratio = devicePixelRatioF();
    QImage image = clearImage(size(), ratio);
    {
        // This painter lives in its own scope because it must have finished with the image before
        // adjustBrightness edits the pixels directly.
        SmoothPainter painter(&image);
        const QRectF bounds(rect());
        const qreal radius = bounds.height() / 2;
        paintLensCapsule(painter, bounds, prominent_);
        if (tint_.isValid()) {
            QColor wash = tint_;
            wash.setAlphaF(0.24f);
            painter.setPen(Qt::NoPen);
            painter.setBrush(wash);
            painter.drawRoundedRect(bounds, radius, radius);
        }
        if (hasFocus() && keyboardFocus_) {
            painter.setPen(QPen(QColor(42, 191, 255), 2));
            // A pen 2 wide reaches 1 to each side of its path, so the inset of 1 keeps the whole
            // ring inside the button.
            painter.drawRoundedRect(bounds.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
        }

        // The label, centred: the symbol, then the title.
        const QFontMetrics metrics(font());
        const int side = symbolSide(font());
        const bool hasSymbol = !symbol_.isEmpty();
        const int textWidth = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
        // The same sum as in labelSize but without the label padding, which only enlarges the
        // button. Keep the two in step, or the label will no longer fit the size that was asked
        // for.
        const int contentWidth = (hasSymbol ? side : 0) + (hasSymbol && textWidth ? kSymbolSpacing : 0) + textWidth;
        qreal x = bounds.center().x() - contentWidth / 2.0;
        if (hasSymbol) {
            const QPixmap symbol = symbolPixmap(symbol_, QSize(side, side), tint_.isValid() ? tint_ : symbolColor_, ratio);
            // Rounded to whole logical positions, so the symbol is not smeared over neighbouring
            // pixels at ratios 1 and 2.
            painter.drawPixmap(QPointF(std::round(x), std::round(bounds.center().y() - side / 2.0)), symbol);
            x += side + kSymbolSpacing;
        }
        if (textWidth) {
            painter.setPen(tint_.isValid() ? tint_ : QColor(Qt::white));
            painter.setFont(font());
            const QRectF line(x, bounds.top(), textWidth + 1, bounds.height());
            painter.drawText(line, Qt::AlignVCenter | Qt::AlignLeft, text());
        }
    }
    const LensLook look = lensLook(isEnabled(), press_, DesktopSettings::shared().reduceMotion());
    adjustBrightness(image, look.brightness);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Applied to the finished image, so the layers fade as one; fading each in turn would let the
    // fill show through the label.
    painter.setOpacity(look.opacity);
    if (look.scale != 1) {
        const QPointF centre = QRectF(rect()).center();
        // Moves the origin to the middle, so the button shrinks towards its centre and not towards
        // its top left corner.
        painter.translate(centre);
        painter.scale(look.scale, look.scale);
        painter.translate(-centre);
    }
    painter.drawImage(QPointF(0, 0), image);
}

void paintLensCapsule(QPainter& painter, const QRectF& bounds, bool prominent) {
    const bool visible = highVisibility();
    const qreal radius = bounds.height() / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, radius, radius);
    QLinearGradient fill(bounds.topLeft(), bounds.bottomRight());
    fill.setStops(lensFill(prominent, visible));
    painter.fillPath(capsule, fill);
    QColor border = Qt::white;
    border.setAlphaF(float(lensBorderOpacity(visible)));
    painter.setPen(QPen(border, 1));
    // The 1 wide pen is centred on its path, so insetting by half puts the hairline just inside
    // the edge; the radius shrinks by the same half to stay concentric.
    painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
}

// Leaves the control size, symbol and tint as the caller set them.
void applyLensButtonStyle(LensButton& button, bool iconOnly) {
    button.setProminent(true);
    button.setFramed(true);
    button.setIconOnly(iconOnly);
}

}  // namespace kelmo
