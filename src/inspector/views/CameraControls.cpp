/*
 * Paints a button that sums up the current shot's camera conversion and manages the popup for
 * changing it. A click just asks the panel to open the chooser; the panel's changed signal then
 * leads panelChanged() to create or hide the popup, so the panel's state decides. Changes in the
 * studio repaint the button, renew the tooltip and refresh an open popup.
 */
#include "inspector/views/CameraControls.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/Appearance.h"
#include "ui/Icons.h"
#include "inspector/views/CameraChooserPopup.h"
#include "studio/Studio.h"

namespace kelmo {

CameraControls::CameraControls(Studio& studio, std::function<void()> browseLUTs, QWidget* parent,
                               std::shared_ptr<Executor> detections)
    : QAbstractButton(parent), panel_(studio, std::move(browseLUTs), std::move(detections)) {
    setObjectName(QStringLiteral("cameraControls"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] { panel_.openChooser(); });
    connect(&panel_, &CameraPanel::changed, this, &CameraControls::panelChanged);
    connect(&studio, &Studio::changed, this, [this](Studio::Property) {
        update();
        setToolTip(QString::fromStdString(summary().help));
        if (chooser_) chooser_->refresh();
    });
    // The handler above waits for a change, so the first tooltip is set by hand.
    setToolTip(QString::fromStdString(summary().help));
}

CameraControls::~CameraControls() {
    // The popup refers to panel_, a member that is destroyed before the base class deletes
    // remaining children, so it has to go first. Cutting its signals to this object keeps the
    // destroyed handler from calling update() during teardown.
    if (chooser_) {
        chooser_->disconnect(this);
        delete chooser_.data();
    }
}

CameraSummary CameraControls::summary() const { return cameraSummary(panel_.studio().currentFrame()); }

QSize CameraControls::sizeHint() const { return {240, 32}; }
QSize CameraControls::minimumSizeHint() const { return {120, 32}; }

void CameraControls::panelChanged() {
    // Testing chooser_ as well keeps repeated signals from opening a second popup.
    if (panel_.showingChooser() && !chooser_) showChooser();
    else if (!panel_.showingChooser() && chooser_) chooser_->hide();
    if (chooser_) chooser_->refresh();
    update();
}

void CameraControls::showChooser() {
    auto* popup = new CameraChooserPopup(panel_, this);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    chooser_ = popup;
    // refresh() ends with adjustSize(), so the popup has its size before popUp() places it.
    popup->refresh();
    // Beside the button's leading edge, the arrow pointing at it.
    popup->popUp(this, PopoverEdge::leading);
    connect(popup, &QObject::destroyed, this, [this] { update(); });
    // WA_DeleteOnClose acts on close(), not on hide(), hence this call. With popup as context the
    // connection ends when it is deleted.
    connect(&panel_, &CameraPanel::changed, popup, [popup, this] {
        if (!panel_.showingChooser()) popup->close();
    });
}

void CameraControls::paintEvent(QPaintEvent*) {
    const CameraSummary s = summary();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-point inset keeps the 1-wide border inside the widget, where it is not clipped.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(QColor(255, 255, 255, isDown() ? 70 : 46), 1));
    painter.setBrush(QColor(255, 255, 255, isDown() ? 30 : 16));
    painter.drawRoundedRect(frame, 7, 7);

    const qreal dpr = devicePixelRatioF();
    int x = 4 + 6;
    const int mid = height() / 2;
    painter.drawPixmap(QRect(x, mid - 9, 18, 18), symbolPixmap(QStringLiteral("camera.aperture"), QSize(18, 18),
                                                               s.accent ? lensCyan() : secondaryText(), dpr));
    x += 18 + 7;
    const int chevron = 12;
    int right = width() - 4 - 6 - chevron;
    QString badge = QString::fromStdString(s.badge);
    const QFont caption = textFont(TextStyle::caption);
    if (!badge.isEmpty()) {
        const int w = QFontMetrics(caption).horizontalAdvance(badge);
        painter.setFont(caption);
        painter.setPen(s.exposureBadge ? QColor(Qt::white) : secondaryText());
        painter.drawText(QRect(right - 7 - w, 0, w, height()), Qt::AlignVCenter | Qt::AlignRight, badge);
        // In a button 240 wide, right starts at 218; a badge 30 wide moves it to 181 and leaves
        // the title 181 - 7 - 35 = 139 points.
        right -= w + 7;
    }
    const QFont titleFont = textFont(TextStyle::body, QFont::Medium);
    painter.setFont(titleFont);
    painter.setPen(Qt::white);
    const QString title =
        QFontMetrics(titleFont).elidedText(QString::fromStdString(s.title), Qt::ElideMiddle, std::max(0, right - 7 - x));
    painter.drawText(QRect(x, 0, right - 7 - x, height()), Qt::AlignVCenter | Qt::AlignLeft, title);
    // Computed from the width again, since a badge has moved right.
    painter.drawPixmap(QRect(width() - 4 - 6 - chevron, mid - chevron / 2, chevron, chevron),
                       symbolPixmap(QStringLiteral("chevron.up.chevron.down"), QSize(chevron, chevron),
                                    secondaryText(), dpr));
}

}  // namespace kelmo
