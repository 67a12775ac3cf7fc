/*
 * Paints filmstrip tiles directly from the studio's state. For each row, paint() gathers the
 * frame's facts into a TileInputs, lets tileLook decide what shows, and draws the result in
 * layers: clipped picture, badges, outline. Painting is const, so the list of painted rows, the
 * spinner flag and the symbol cache are mutable; takePainted hands over the rows and starts a new
 * round.
 */
#include "app/TileDelegate.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/Appearance.h"
#include "ui/Icons.h"
#include "ui/PictureImage.h"
#include "ui/Spinner.h"
#include "app/TileLook.h"
#include "records/FileKinds.h"
#include "studio/Studio.h"

namespace kelmo {

namespace {
QColor black(qreal opacity) {
    QColor color(Qt::black);
    color.setAlphaF(float(opacity));
    return color;
}

// Scales by the larger ratio so the picture fills the box and its excess hangs over evenly. A 300
// × 200 picture in a 76 × 54 box has ratios 0.253 and 0.27, so it becomes 81 × 54 and overhangs
// 2.5 on the left and right. The picture must not have a zero side, as both are divisors.
QRectF coverRect(QSizeF picture, const QRectF& box) {
    const qreal k = std::max(box.width() / picture.width(), box.height() / picture.height());
    const QSizeF size = picture * k;
    return QRectF(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
}
}  // namespace

TileDelegate::TileDelegate(Studio& studio, QObject* parent) : QStyledItemDelegate(parent), studio_(studio) {}

QSize TileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // The cell is 89 wide, 82 for the tile and 7 for the gap, which paint() leaves empty at the
    // right.
    return {kTileWidth + kSpacing, kTileHeight};
}

// Read paintedSpinner() before this call, which clears the flag along with the list. A row painted
// twice since the last call is listed twice.
std::vector<int> TileDelegate::takePainted() {
    spinner_ = false;
    return std::exchange(painted_, {});
}

// Pixmaps are cached by name, side, colour and device ratio, so a change in any of them renders a
// new one. The reference points into the hash and a later insertion may move the entry, so it must
// be used before the next call.
const QPixmap& TileDelegate::symbol(const char* name, int side, const QColor& color, qreal ratio) const {
    const QString key = QStringLiteral("%1/%2/%3/%4").arg(QLatin1String(name)).arg(side).arg(color.rgba()).arg(ratio);
    auto found = symbols_.find(key);
    if (found == symbols_.end()) found = symbols_.insert(key, symbolPixmap(QString::fromLatin1(name), QSize(side, side), color, ratio));
    return *found;
}

void TileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto& items = studio_.album().items;
    const std::size_t row = std::size_t(index.row());
    // The model may hold a row the album no longer has; it is neither painted nor recorded.
    if (row >= items.size()) return;
    painted_.push_back(index.row());
    const Frame& frame = items[row];
    const Url& url = frame.url;
    const Filmstrip& strip = studio_.filmstrip();
    // These iterators may be at the end. They are dereferenced below only for the picture tileLook
    // chose, and it chooses one only when the matching flag says it was found.
    auto thumb = strip.thumbs().find(url);
    auto camera = strip.cameraThumbs().find(url);

    TileInputs in;
    in.current = studio_.album().selected == url;
    in.marked = studio_.view().marked().contains(url);
    in.choosing = studio_.view().choosing();
    in.clip = isClipFile(url.path());
    in.versionB = frame.showsVersionB();
    in.flag = frame.flag;
    in.hasThumb = thumb != strip.thumbs().end();
    in.hasCameraThumb = camera != strip.cameraThumbs().end();
    in.failed = studio_.failures().contains(url);
    const TileLook look = tileLook(in);

    const qreal ratio = painter->device()->devicePixelRatioF();
    // The tile is centred vertically in its cell: in a cell 100 high it starts 20 below the top.
    const QRectF tile(option.rect.left(), option.rect.top() + (option.rect.height() - kTileHeight) / 2.0, kTileWidth,
                      kTileHeight);
    const QRectF label = tile.adjusted(3, 3, -3, -3);  // 76 × 54
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setOpacity(look.opacity);

    QPainterPath clip;
    clip.addRoundedRect(label, 9, 9);
    // The inner save and restore confine the rounded clip to the picture, so the badges and the
    // outline are drawn unclipped.
    painter->save();
    painter->setClipPath(clip);
    painter->fillRect(label, QColor(255, 255, 255, 15));
    switch (look.picture) {
    case TilePicture::thumb:
    case TilePicture::cameraThumb: {
        const QImage image = pictureImage(look.picture == TilePicture::thumb ? thumb->second : camera->second);
        // A null image leaves just the faint base, and the check keeps zero sizes out of
        // coverRect.
        if (!image.isNull()) painter->drawImage(coverRect(image.size(), label), image);
        break;
    }
    case TilePicture::warning: {
        const QPixmap& warning = symbol("exclamationmark.triangle", 20, secondaryText(), ratio);
        painter->drawPixmap(QPointF(label.center() - QPointF(10, 10)), warning);
        break;
    }
    case TilePicture::spinner:
        // The flag stays set until takePainted, so one spinner among many tiles is enough to
        // report it.
        spinner_ = true;
        paintSpinner(*painter, label.center(), 12, step_);
        break;
    }
    painter->restore();

    if (look.versionBadge) {
        QFont font = textFont(TextStyle::caption2, QFont::Bold);
        const QFontMetricsF metrics(font);
        const QRectF badge(label.left() + 4, label.top() + 4, metrics.horizontalAdvance(QStringLiteral("B")) + 8,
                           metrics.height() + 2);
        painter->setPen(Qt::NoPen);
        painter->setBrush(black(0.67));
        painter->drawRoundedRect(badge, badge.height() / 2, badge.height() / 2);
        painter->setPen(Qt::white);
        painter->setFont(font);
        painter->drawText(badge, Qt::AlignCenter, QStringLiteral("B"));
    }
    if (look.clipBadge) {
        const int side = textStyleSpec(TextStyle::caption2).pixelSize + 1;
        const QPointF at(label.right() - 5 - side, label.bottom() - 5 - side);
        // A dark copy, 0.6 lower, is drawn first as a shadow to set the white symbol off from a
        // bright picture.
        painter->drawPixmap(at + QPointF(0, 0.6), symbol("video.fill", side, black(0.33), ratio));
        painter->drawPixmap(at, symbol("video.fill", side, Qt::white, ratio));
    }
    if (look.flagBadge) {
        const QRectF circle(label.left() + 3, label.bottom() - 3 - 18, 18, 18);
        painter->setPen(Qt::NoPen);
        painter->setBrush(black(0.75));
        painter->drawEllipse(circle);
        const bool pick = *look.flagBadge == ShotFlag::pick;
        painter->drawPixmap(circle.center() - QPointF(5, 5),
                            symbol(flagSymbol(*look.flagBadge), 10, pick ? QColor(Qt::white) : warningOrange(), ratio));
    }
    if (look.choice != ChoiceBadge::none) {
        const QRectF circle(label.right() - 4 - 18, label.top() + 4, 18, 18);
        painter->setPen(Qt::NoPen);
        painter->setBrush(black(0.5));
        painter->drawEllipse(circle);
        const QColor color = look.choice == ChoiceBadge::excluded ? QColor(Qt::white) : lensCyan();
        painter->drawPixmap(circle.center() - QPointF(8, 8), symbol(choiceSymbol(look.choice), 16, color, ratio));
    }
    painter->setOpacity(1);
    if (look.outlined) {
        painter->setPen(QPen(lensCyan(), 2));
        painter->setBrush(Qt::NoBrush);
        // The pen is 2 wide and centred on the path, so an inset of 1 keeps the whole stroke
        // inside the tile; the picture starts at 3, leaving a gap of 1.
        painter->drawRoundedRect(tile.adjusted(1, 1, -1, -1), 11, 11);
    }
    painter->restore();
}

}  // namespace kelmo
