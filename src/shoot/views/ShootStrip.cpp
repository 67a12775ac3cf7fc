/*
 * Shows the shots as a horizontal strip of tiles that can be clicked, skipped and included. The
 * view owns a model, which holds the tile data, and a delegate, which reads that data directly and
 * paints each tile from cached pixmaps: a face with the picture and an overlay with badges, ring
 * and button. Painting calls wantsImage, and a finished render can come back through setImage,
 * which repaints its row. The delegate reports the include button through toggled, the view
 * reports tile clicks through tileClicked, and visibleRangeChanged tells listeners to ask
 * visibleUrls again.
 */
#include "shoot/views/ShootStrip.h"

#include "ui/Appearance.h"
#include "ui/ClearPixmap.h"
#include "ui/Icons.h"
#include "ui/ShadowBlur.h"
#include "viewer/views/ViewerAccent.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QHelpEvent>
#include <QScrollBar>
#include <QToolTip>

namespace kelmo::shoot {

void ShootStripModel::setTiles(std::vector<TileData> tiles) {
    // Only a change in the URLs or their order resets the model. With the same rows, dataChanged
    // is enough to repaint, and the view does not emit visibleRangeChanged, which it ties to
    // modelReset.
    const bool sameRows = tiles.size() == tiles_.size() &&
                          std::equal(tiles.begin(), tiles.end(), tiles_.begin(),
                                     [](const TileData& a, const TileData& b) { return a.url == b.url; });
    if (sameRows) {
        // Renders stay while the URL stays; the caller clears a skipped tile's image.
        tiles_ = std::move(tiles);
        if (!tiles_.empty()) emit dataChanged(index(0), index(static_cast<int>(tiles_.size()) - 1));
        return;
    }
    beginResetModel();
    tiles_ = std::move(tiles);
    endResetModel();
}

bool ShootStripModel::setImage(const Url& url, QImage image) {
    // A render may finish after its shot has left the strip, so an unknown URL drops the image and
    // reports false.
    const int row = rowOf(url);
    if (row < 0) return false;
    tiles_[row].image = std::move(image);
    emit dataChanged(index(row), index(row));
    return true;
}

int ShootStripModel::rowOf(const Url& url) const {
    for (std::size_t i = 0; i < tiles_.size(); ++i)
        if (tiles_[i].url == url) return static_cast<int>(i);
    return -1;
}

int ShootStripModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(tiles_.size());
}

QVariant ShootStripModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const TileData& t = tiles_[index.row()];
    switch (role) {
        case Qt::DisplayRole: return t.name;
        case Qt::ToolTipRole: return t.problem ? *t.problem : t.warning ? *t.warning : t.name;
        case Qt::AccessibleTextRole: return t.isReference ? QStringLiteral("Reference ") + t.name : t.name;
        // The tile's include button, which item views do not expose by itself.
        case Qt::AccessibleDescriptionRole: return ShootTileDelegate::includeButtonName(t);
        case urlRole: return QString::fromStdString(t.url.path());
        case includedRole: return t.isIncluded;
        case problemRole: return t.problem.has_value();
        default: return {};
    }
}

const QPixmap& ShootTileDelegate::symbol(const char* name, int side, const QColor& color, qreal ratio) const {
    // The pixel ratio is part of the key so that screens of different density get their own
    // pixmap. The returned reference points into the hash, where a later insert can invalidate it,
    // so callers use it at once.
    const QString key = QStringLiteral("%1/%2/%3/%4").arg(QLatin1String(name)).arg(side).arg(color.rgba()).arg(ratio);
    auto it = symbols_.find(key);
    if (it == symbols_.end()) it = symbols_.insert(key, symbolPixmap(name, {side, side}, color, ratio));
    return *it;
}

const QPixmap& ShootTileDelegate::badge(const char* name, const QColor& color, qreal ratio) const {
    // The prefix keeps badges apart from the plain symbols in the same hash. The pixmap is 12 + 2
    // × 4 = 20 points a side, as the shadow needs the margin.
    const QString key = QStringLiteral("badge/%1/%2/%3").arg(QLatin1String(name)).arg(color.rgba()).arg(ratio);
    auto it = symbols_.find(key);
    if (it == symbols_.end())
        it = symbols_.insert(key, withShadow(symbol(name, kBadge, color, ratio), 0.33, 3, kBadgeMargin));
    return *it;
}

// The box with its picture (aspect fill) or symbol, clipped to the rounded shape,
// drawn once per picture and kept while that picture is in use.
const QPixmap& ShootTileDelegate::face(const TileData& t, qreal ratio) const {
    const QImage& picture = !t.image.isNull() ? t.image : t.poster;
    // Copies of a QImage share their cacheKey, so replacing the tiles with the same pictures still
    // finds the drawn face, while a new render gets a new key.
    const QString key = picture.isNull() ? QStringLiteral("symbol/%1/%2").arg(t.isClip).arg(ratio)
                                         : QStringLiteral("picture/%1/%2").arg(picture.cacheKey()).arg(ratio);
    if (auto it = faces_.find(key); it != faces_.end()) return *it;
    if (faces_.size() > 512) faces_.clear();  // about four strips' worth of distinct pictures
    QPixmap pm = clearPixmap(QSize(kWidth, kHeight), ratio);
    SmoothPainter p(&pm, true);
    const QRectF box(0, 0, kWidth, kHeight);
    QPainterPath shape;
    shape.addRoundedRect(box, 11, 11);
    p.setClipPath(shape);
    p.fillRect(box, QColor(0, 0, 0, 115));
    if (!picture.isNull()) {
        // The picture covers the box and the clip cuts the overhang: a 1920 × 1080 picture scales
        // to 128 × 72, starts at x = 52.5 − 64 = −11.5 and loses 11.5 points on each side.
        const QSizeF s = QSizeF(picture.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRectF(box.center().x() - s.width() / 2, box.center().y() - s.height() / 2, s.width(), s.height()),
                    picture);
    } else {
        p.drawPixmap(QPointF(box.center().x() - 13, box.center().y() - 13),
                     symbol(t.isClip ? "film" : "photo", 26, secondaryText(), ratio));
    }
    p.end();
    return *faces_.insert(key, pm);
}

QSize ShootTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // The gap is part of the item, so tiles start 105 + 9 = 114 points apart and option.rect is
    // wider than the box drawn in it.
    return {kWidth + kSpacing, kHeight};
}

QRect ShootTileDelegate::includeButtonRect(const QRect& tile) {
    // Measured from the left edge by kWidth, as the right edge of an item's rectangle includes the
    // gap. For a tile at x = 114 the button starts at 114 + 105 − 28 = 191.
    return {tile.left() + kWidth - kButton, tile.top(), kButton, kButton};
}

void ShootTileDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The cast needs the strip's own model, so a proxy model between view and delegate would break
    // it. wantsImage runs on every paint, even when the tile has its image, and must not replace
    // the tiles before it returns, since t is read afterwards.
    const auto* model = static_cast<const ShootStripModel*>(index.model());
    const TileData& t = model->tiles()[index.row()];
    if (wantsImage) wantsImage(t);
    const qreal ratio = p->device()->devicePixelRatioF();
    const QPointF origin = option.rect.topLeft();
    p->save();
    // A skipped shot dims only its face; the badges, ring and button stay at full strength.
    p->setOpacity(t.isIncluded ? 1 : 0.46);
    p->drawPixmap(origin, face(t, ratio));
    p->setOpacity(1);
    p->drawPixmap(origin, overlay(t, ratio));
    p->restore();
}

// The badges, the ring and the include button of one kind of tile, drawn once:
// a strip of thousands of tiles uses a handful of kinds.
const QPixmap& ShootTileDelegate::overlay(const TileData& t, qreal ratio) const {
    const bool warned = t.warning || t.problem;
    const bool button = !t.problem;
    // One bit per feature makes the key: an included clip with no warning is 2 + 4 + 16 = 22, and
    // focusing it gives 23. A new per-tile feature needs its own bit, or tiles that differ would
    // share a pixmap.
    const int kind = t.isFocused | t.isIncluded << 1 | button << 2 | t.isReference << 3 | t.isClip << 4 | warned << 5;
    const QString key = QStringLiteral("overlay/%1/%2").arg(kind).arg(ratio);
    if (auto it = overlays_.find(key); it != overlays_.end()) return *it;
    QPixmap pm = clearPixmap(QSize(kWidth, kHeight), ratio);
    SmoothPainter p(&pm, true);
    const QRectF box(0, 0, kWidth, kHeight);
    // Badges at the bottom leading corner.
    double x = box.left() + 6;
    const double y = box.bottom() - 6 - kBadge;
    auto drawBadge = [&](const char* name, const QColor& color) {
        // Badge pixmaps carry a 4-point margin, so they are drawn 4 points up and left of the
        // symbol's place. Symbols start at x = 6, 23 and 40, and a missing badge leaves no gap.
        p.drawPixmap(QPointF(x - kBadgeMargin, y - kBadgeMargin), badge(name, color, ratio));
        x += kBadge + 5;
    };
    if (t.isReference) drawBadge("star.fill", accentColor());
    if (t.isClip) drawBadge("video.fill", Qt::white);
    if (warned) drawBadge("exclamationmark.triangle.fill", QColor(255, 149, 0));
    // The focus ring, stroked inside the border.
    if (t.isFocused)
        p.setPen(QPen(accentColor(), 2));
    else
        p.setPen(QPen(QColor(255, 255, 255, 46), 1));
    p.setBrush(Qt::NoBrush);
    // Half the pen width moves the stroke inside the box: the 2-point ring is inset by 1 with
    // radius 10, the 1-point border by 0.5 with radius 10.5, so both follow the outer radius of
    // 11.
    const double inset = t.isFocused ? 1 : 0.5;
    p.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), 11 - inset, 11 - inset);
    if (button) {
        // QRectF gives the true centre (91, 14), where the integer QRect would round down to (90,
        // 13).
        const QPointF c = QRectF(includeButtonRect(QRect(0, 0, kWidth, kHeight))).center();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 128));
        p.drawEllipse(c, 9, 9);
        p.drawPixmap(QPointF(c.x() - 8, c.y() - 8), symbol(t.isIncluded ? "checkmark.circle.fill" : "circle", 16,
                                                        t.isIncluded ? accentColor() : QColor(Qt::white), ratio));
    }
    p.end();
    return *overlays_.insert(key, pm);
}

QString ShootTileDelegate::includeButtonHelp(const TileData& t) {
    if (t.problem) return {};
    return t.isIncluded ? QStringLiteral("Skip this shot") : QStringLiteral("Include this shot");
}

QString ShootTileDelegate::includeButtonName(const TileData& t) {
    if (t.problem) return {};
    return (t.isIncluded ? QStringLiteral("Skip ") : QStringLiteral("Include ")) + t.name;
}

bool ShootTileDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) {
    if (event->type() == QEvent::ToolTip && index.isValid() && includeButtonRect(option.rect).contains(event->pos())) {
        const TileData& t = static_cast<const ShootStripModel*>(index.model())->tiles()[index.row()];
        if (const QString help = includeButtonHelp(t); !help.isEmpty()) {
            QToolTip::showText(event->globalPos(), help, view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

bool ShootTileDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) {
    if (event->type() != QEvent::MouseButtonRelease) return QStyledItemDelegate::editorEvent(event, model, option, index);
    auto* mouse = static_cast<QMouseEvent*>(event);
    const auto* strip = static_cast<const ShootStripModel*>(model);
    const TileData& t = strip->tiles()[index.row()];
    // A shot with a problem has no button, so a release in that corner is left to count as a click
    // on the tile.
    if (!t.problem && includeButtonRect(option.rect).contains(mouse->position().toPoint())) {
        swallowClick = true;  // the view reports the release as a click too
        if (toggled) toggled(t.url);
        return true;
    }
    return false;
}

ShootStripView::ShootStripView(QWidget* parent) : QListView(parent), model_(this), delegate_(this) {
    setFlow(QListView::LeftToRight);
    setWrapping(false);
    setUniformItemSizes(true);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The focused shot is marked by TileData::isFocused, so Qt's own selection and keyboard focus
    // stay off.
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(82);
    // A thin bar under the 72-point tiles, inside the strip's 82 points.
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"
                                 "QScrollBar:horizontal { height: 7px; background: transparent; }"
                                 "QScrollBar::handle:horizontal { background: rgba(255,255,255,70); border-radius: 3px;"
                                 " min-width: 24px; }"
                                 "QScrollBar::add-line, QScrollBar::sub-line { width: 0; }"));
    setViewportMargins(2, 1, 2, 0);
    setModel(&model_);
    setItemDelegate(&delegate_);
    setMouseTracking(true);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &ShootStripView::visibleRangeChanged);
    connect(&model_, &QAbstractItemModel::modelReset, this, &ShootStripView::visibleRangeChanged);
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (delegate_.swallowClick) {
            delegate_.swallowClick = false;
            return;
        }
        if (index.isValid()) emit tileClicked(model_.tiles()[index.row()].url);
    });
}

std::unordered_set<Url> ShootStripView::visibleUrls() const {
    std::unordered_set<Url> urls;
    const int rows = model_.rowCount();
    if (rows == 0) return urls;
    const QRect view = viewport()->rect();
    // Probing both edges at mid height limits the scan to the rows in between. An edge with no
    // tile under it falls back to the first or last row: three tiles cover 342 points, so in a
    // 500-point view the right probe misses and the scan ends at row 2.
    const QModelIndex first = indexAt(QPoint(view.left(), view.center().y()));
    const QModelIndex last = indexAt(QPoint(view.right(), view.center().y()));
    const int from = first.isValid() ? first.row() : 0;
    const int to = last.isValid() ? last.row() : rows - 1;
    for (int row = from; row <= to; ++row)
        if (visualRect(model_.index(row)).intersects(view)) urls.insert(model_.tiles()[row].url);
    return urls;
}

void ShootStripView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    emit visibleRangeChanged();
}

void ShootStripView::centre(const Url& url) {
    const int row = model_.rowOf(url);
    if (row >= 0) scrollTo(model_.index(row), QAbstractItemView::PositionAtCenter);
}

}  // namespace kelmo::shoot
