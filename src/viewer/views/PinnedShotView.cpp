/*
 * Shows one pinned still fitted into the widget, with a header capsule over its top that names it
 * and offers to unpin it. setStill replaces the picture and the texts, then places the header
 * again, because its position follows the fitted picture and not the widget. Painting and header
 * placement both use pictureRect, so the two stay aligned through resizes. Unpinning is left to
 * the function given at construction; the view does not remove itself.
 */
#include "viewer/views/PinnedShotView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include "ui/Appearance.h"
#include "ui/ElidedLabel.h"
#include "ui/Icons.h"
#include "ui/PictureImage.h"
#include "viewer/views/ViewerAccent.h"

namespace kelmo {

namespace {

// Shared by the picture's clip, its border and, enlarged, the shadow rings, so their corners stay
// concentric.
constexpr qreal kRadius = 15;

// The header's capsule: black at 72 %.
class HeaderBar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, qRound(0.72 * 255)));
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }
};

}  // namespace

QString PinnedShotView::badgeText(const ShotPin::Still& still) {
    return QStringLiteral("Pinned · ") + QString::fromStdString(still.version);
}

QString PinnedShotView::accessibleLabel(const ShotPin::Still& still) {
    return QStringLiteral("Pinned preview of ") + QString::fromStdString(still.url.lastPathComponent()) +
           QStringLiteral(", version ") + QString::fromStdString(still.version);
}

QRectF PinnedShotView::fittedRect(QSizeF picture, QSizeF size) {
    if (picture.isEmpty() || size.isEmpty()) return {};
    // The smaller ratio lets the whole picture fit: 3000 × 2000 in 600 × 600 gives min(0.2, 0.3) =
    // 0.2, so 600 × 400 with 100 points free above and below.
    const qreal scale = std::min(size.width() / picture.width(), size.height() / picture.height());
    const QSizeF fitted = picture * scale;
    return {(size.width() - fitted.width()) / 2, (size.height() - fitted.height()) / 2, fitted.width(),
            fitted.height()};
}

PinnedShotView::PinnedShotView(const ShotPin::Still& still, std::function<void()> unpin, QWidget* parent)
    : QWidget(parent), unpinAction_(std::move(unpin)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(120, 90);
    header_ = new HeaderBar(this);
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(10, 4, 4, 4);
    row->setSpacing(8);
    const QFont font = textFont(TextStyle::caption, QFont::DemiBold);
    auto* pin = new QLabel(header_);
    pin->setPixmap(symbolPixmap(QStringLiteral("pin.fill"), QSize(12, 12), accentColor(), devicePixelRatioF()));
    badge_ = new QLabel(header_);
    badge_->setFont(font);
    QPalette accent = badge_->palette();
    accent.setColor(QPalette::WindowText, accentColor());
    badge_->setPalette(accent);
    name_ = new ElidedLabel(Qt::ElideMiddle, header_);
    name_->setFont(font);
    name_->setColor(Qt::white);
    unpin_ = new QToolButton(header_);
    unpin_->setAutoRaise(true);
    unpin_->setFixedSize(23, 23);
    unpin_->setIcon(symbolIcon(QStringLiteral("xmark")));
    unpin_->setIconSize(QSize(11, 11));
    // Clicking the button leaves the keyboard focus where it was, so keys keep going to the same
    // widget.
    unpin_->setFocusPolicy(Qt::NoFocus);
    unpin_->setToolTip(QStringLiteral("Unpin preview  P"));
    unpin_->setAccessibleName(QStringLiteral("Unpin preview"));
    row->addWidget(pin);
    row->addWidget(badge_);
    // The name alone stretches, so it takes the width the other items leave and is shortened in
    // the middle when that is too little.
    row->addWidget(name_, 1);
    row->addWidget(unpin_);
    connect(unpin_, &QToolButton::clicked, this, [this] {
        if (unpinAction_) unpinAction_();
    });
    // Comes last because setStill fills the labels and measures the header made above.
    setStill(still);
}

void PinnedShotView::setStill(const ShotPin::Still& still) {
    image_ = pictureImage(still.image);
    badge_->setText(badgeText(still));
    name_->setText(QString::fromStdString(still.url.lastPathComponent()));
    setAccessibleName(accessibleLabel(still));
    // A new still can have other proportions, which moves the fitted picture without any resize
    // event.
    placeHeader();
    update();
}

QRectF PinnedShotView::pictureRect() const { return fittedRect(QSizeF(image_.size()), QSizeF(size())); }

void PinnedShotView::resizeEvent(QResizeEvent*) { placeHeader(); }

void PinnedShotView::placeHeader() {
    // The bar sits over the top of the picture, 9 points in from its edges.
    const QRectF picture = pictureRect();
    // With no picture to follow, the header is placed against the whole widget. A picture of 600 ×
    // 400 at (0, 100) puts it at (9, 109), 582 wide; the width stops at 0 for very narrow
    // pictures.
    const QRectF area = picture.isEmpty() ? QRectF(rect()) : picture;
    const int height = header_->sizeHint().height();
    header_->setGeometry(QRectF(area.x() + 9, area.y() + 9, std::max<qreal>(0, area.width() - 18), height)
                             .toAlignedRect());
}

void PinnedShotView::paintEvent(QPaintEvent*) {
    const QRectF r = pictureRect();
    if (r.isEmpty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A soft shadow below: black at 38 % spread over a few rings.
    painter.setPen(Qt::NoPen);
    // The rings reach 12, 9, 6 and 3 points beyond the picture, each at an alpha of 24. They
    // overlap, so the shadow is darkest near the picture and fades outwards in steps.
    for (int ring = 4; ring >= 1; --ring) {
        painter.setBrush(QColor(0, 0, 0, qRound(0.38 * 255 / 4)));
        const qreal grow = ring * 3;
        painter.drawRoundedRect(r.translated(0, 7).adjusted(-grow, -grow, grow, grow), kRadius + grow,
                                kRadius + grow);
    }
    QPainterPath clip;
    clip.addRoundedRect(r, kRadius, kRadius);
    // The rounded clip applies to the picture alone; it is restored before the border so that the
    // line is not trimmed at its edge.
    painter.save();
    painter.setClipPath(clip);
    painter.drawImage(r, image_);
    painter.restore();
    painter.setPen(QPen(QColor(255, 255, 255, qRound(0.08 * 255)), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

}  // namespace kelmo
