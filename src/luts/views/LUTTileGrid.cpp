/*
 * Shows the LUT options as a two-column grid of tiles whose pictures are rendered on demand. The
 * model reads names, stars and selection live from the browser, the grid keeps a state for each
 * tile in view, and the delegate paints from both. Painting a row asks the grid for its tile,
 * which starts the render the first time; the outcome lands in the state and repaints the
 * viewport. Scaling, blending and framing are cached there step by step, so a change redoes only
 * the steps it affects. Tiles that leave the view lose their state.
 */
#include "luts/views/LUTTileGrid.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>

#include <algorithm>
#include <cstring>
#include <map>
#include <tuple>

#include "ui/Appearance.h"
#include "ui/ClearPixmap.h"
#include "ui/Icons.h"
#include "ui/PictureImage.h"
#include "luts/TileBlend.h"
#include "luts/views/LUTBrowserRules.h"
#include "studio/Studio.h"
#include "viewer/views/ViewerAccent.h"

namespace kelmo {

namespace {
// All in points: the gaps, the line for the name below the picture, and the star's square with its
// distance from the picture's top right corner.
constexpr int kColumnGap = 10, kRowGap = 14, kNameGap = 5, kNameHeight = 15, kStarSide = 24, kStarMargin = 5;
constexpr double kAspect = 1.6;

QString q(const std::string& text) { return QString::fromStdString(text); }
QString tooltipOf(const LUTOption& option) { return q(option.url ? option.url->path() : option.name); }
const QColor kStarYellow(255, 204, 0);

// The delegate's symbols, drawn once per name, colour and pixel ratio.
const QPixmap& cachedSymbol(const QString& name, QSize size, const QColor& color, qreal ratio) {
    // Entries are not removed, and a std::map does not move its nodes, so the returned reference
    // stays good while other symbols are added. The ratio is part of the key because a pixmap for
    // one screen would be blurred or too large on another.
    static std::map<std::tuple<QString, int, int, QRgb, qreal>, QPixmap> drawn;
    const auto key = std::make_tuple(name, size.width(), size.height(), color.rgba(), ratio);
    auto found = drawn.find(key);
    if (found == drawn.end()) found = drawn.emplace(key, symbolPixmap(name, size, color, ratio)).first;
    return found->second;
}
// The star button: its symbol on a dark circle, dimmed while disabled; drawn once per
// look and pixel ratio, as the painter would draw it in place.
const QPixmap& cachedStar(bool favorite, bool disabled, qreal ratio) {
    static std::map<std::tuple<bool, bool, qreal>, QPixmap> drawn;
    const auto key = std::make_tuple(favorite, disabled, ratio);
    auto found = drawn.find(key);
    if (found != drawn.end()) return found->second;
    QPixmap star = clearPixmap(QSize(kStarSide, kStarSide), ratio);
    SmoothPainter painter(&star, true);
    painter.setOpacity(disabled ? 0.45 : 1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 148));
    const QRect circle(0, 0, kStarSide, kStarSide);
    painter.drawEllipse(circle);
    const QPixmap& symbol = cachedSymbol(favorite ? QStringLiteral("star.fill") : QStringLiteral("star"), QSize(13, 13),
                                         favorite ? kStarYellow : QColor(Qt::white), ratio);
    // QRect's centre for a 24-point square is (11, 11), not 12, so the 13-point symbol starts at
    // (5, 4.5).
    painter.drawPixmap(QPointF(circle.center().x() - 6, circle.center().y() - 6.5), symbol);
    // The painter must let go of the pixmap before it is moved into the cache.
    painter.end();
    return drawn.emplace(key, std::move(star)).first->second;
}
}  // namespace

QString starTooltip(bool favorite) {
    return favorite ? QStringLiteral("Remove from Favorites. The saved copy stays in Saved.")
                    : QStringLiteral("Save to your library and add to Favorites");
}
QString starAccessibleName(bool favorite, const QString& name) {
    return (favorite ? QStringLiteral("Unfavorite ") : QStringLiteral("Favorite ")) + name;
}

// --- Model -------------------------------------------------------------------------------------

LUTTileModel::LUTTileModel(LocalLUTBrowser& browser, QObject* parent) : QAbstractListModel(parent), browser_(browser) {}

void LUTTileModel::setOptions(std::vector<LUTOption> options) {
    // An equal list returns early, because a model reset makes the view drop its layout and start
    // over.
    if (options == options_) return;
    beginResetModel();
    options_ = std::move(options);
    endResetModel();
}

// A flat list: a valid parent is one of the tiles, which have no children.
int LUTTileModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(options_.size()); }

QVariant LUTTileModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(options_.size())) return {};
    const LUTOption& option = options_[std::size_t(index.row())];
    // Looked up at each call and not stored, so the model sends no dataChanged when a favourite or
    // the selection changes. The grid's browserChanged repaints the viewport instead, and the
    // roles are read again.
    const auto entry = browser_.savedEntry(option);
    const bool favorite = entry && entry->favorite;
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole: return q(option.name);
        case Qt::ToolTipRole: return tooltipOf(option);
        case favoriteRole: return favorite;
        case starDisabledRole:
            return starDisabled(browser_.saving(), browser_.catalog().has_value(), browser_.hasFile(option));
        // The selection is optional; when empty it equals no option, so no tile is selected.
        case selectedRole: return browser_.selection() == option;
        case starLabelRole: return starAccessibleName(favorite, q(option.name));
        default: return {};
    }
}

// --- Grid --------------------------------------------------------------------------------------

LUTTileGrid::LUTTileGrid(LocalLUTBrowser& browser, QWidget* parent)
    : QListView(parent), browser_(browser), model_(new LUTTileModel(browser, this)) {
    setModel(model_);
    setItemDelegate(new LUTTileDelegate(*this, browser));
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setUniformItemSizes(true);
    // Qt's own selection is switched off: the selected tile is the browser's selection, written by
    // the clicked handler below and read back through selectedRole.
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    setViewportMargins(0, 0, 0, 12);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.row() >= int(model_->options().size())) return;
        browser_.setSearchFocused(false);
        browser_.setSelection(model_->options()[std::size_t(index.row())]);
    });
}

LUTTileGrid::~LUTTileGrid() = default;

int LUTTileGrid::layoutWidth() const {
    // While its scroll bar is hidden the list view keeps the bar's width free in its
    // layout, so the tiles are the same width with or without it.
    const int reserved = verticalScrollBar()->isVisible() ? 0 : style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return viewport()->width() - reserved - 2;
}

namespace {
// A tile in a cell of `cellWidth`: a column gap narrower, so two tiles centred in their
// cells are that gap apart.
QSize tileSizeInCell(int cellWidth) {
    // A cell of 200 gives a tile 195 wide; its picture is 195 / 1.6 = 121.9, rounded to 122, and
    // with the gap and the name line the tile is 142 high. The floor of 10 keeps the size positive
    // in a very narrow view.
    const int width = std::max(10, cellWidth - kColumnGap / 2);
    return {width, int(std::lround(width / kAspect)) + kNameGap + kNameHeight};
}
}  // namespace

QSize LUTTileGrid::tileSize() const {
    // Taken from the grid in force, so tiles and cells always agree even while the
    // viewport has changed width (a scroll bar coming or going) since the last layout.
    const int cell = gridSize().width() > 0 ? gridSize().width() : std::max(1, layoutWidth() / 2);
    return tileSizeInCell(cell);
}

QRect LUTTileGrid::pictureRect(const QRect& tile) {
    // Must round as tileSizeInCell does, or the picture and the name would no longer add up to the
    // tile's height.
    return {tile.left(), tile.top(), tile.width(), int(std::lround(tile.width() / kAspect))};
}

QRect LUTTileGrid::starRect(const QRect& tile) {
    const QRect picture = pictureRect(tile);
    // QRect::right is the last column inside the rectangle, hence the + 1. For a picture from 0 to
    // 194 the star starts at 166 and ends at 189, leaving five columns free.
    return {picture.right() - kStarMargin - kStarSide + 1, picture.top() + kStarMargin, kStarSide, kStarSide};
}

void LUTTileGrid::relayout() {
    // Each cell is half the width, so the two tiles centred in them are a column gap
    // apart; the row gap lies below each tile.
    const int cell = std::max(1, layoutWidth() / 2);
    // Cells of 200 are thus 156 high: the tile's 142 and the row gap of 14.
    setGridSize({cell, tileSizeInCell(cell).height() + kRowGap});
}

void LUTTileGrid::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    relayout();
    dropHiddenTiles();
}

bool LUTTileGrid::viewportEvent(QEvent* event) {
    // The viewport also resizes when the scroll bar comes or goes.
    if (event->type() == QEvent::Resize) {
        // The base class handles the resize first, so that relayout and the test for hidden tiles
        // work with the new viewport.
        const bool handled = QListView::viewportEvent(event);
        relayout();
        dropHiddenTiles();
        return handled;
    }
    return QListView::viewportEvent(event);
}

void LUTTileGrid::scrollContentsBy(int dx, int dy) {
    QListView::scrollContentsBy(dx, dy);
    dropHiddenTiles();
}

std::pair<int, int> LUTTileGrid::visibleRows() const {
    const int rows = model_->rowCount();
    // The last row is inclusive, so {0, -1} makes a caller's loop run zero times.
    if (rows == 0 || gridSize().height() <= 0) return {0, -1};
    const int rowHeight = gridSize().height();
    const int top = verticalScrollBar()->value();
    const int first = std::max(0, top / rowHeight) * 2;
    const int last = std::min(rows - 1, ((top + viewport()->height()) / rowHeight) * 2 + 1);
    return {first, last};
}

void LUTTileGrid::dropHiddenTiles() {
    // Tiles are matched by option and not by row, so one that moves to another visible row in a
    // new list keeps its picture.
    const auto [first, last] = visibleRows();
    const auto& options = model_->options();
    std::unordered_map<LUTOption, int> shown;
    for (int row = first; row <= last; ++row) shown.emplace(options[std::size_t(row)], row);
    // Dropping a tile destroys its slot, which cancels a render still on its way.
    std::erase_if(tiles_, [&](const auto& entry) { return !shown.contains(entry.first); });
}

void LUTTileGrid::setOptions(std::vector<LUTOption> options) {
    // The order matters: the cell size and the visible rows are taken from the new list, and the
    // scroll to the selection needs the new grid size. If that scroll moves the view,
    // scrollContentsBy drops the tiles that left it.
    model_->setOptions(std::move(options));
    relayout();
    dropHiddenTiles();
    scrollToSelection();
}

void LUTTileGrid::scrollToSelection() {
    // With nothing selected, or a selection that the list does not hold, the position is negative
    // and the view stays where it is.
    const int row = selectionPosition(model_->options(), browser_.selection());
    if (row >= 0) scrollTo(model_->index(row), QAbstractItemView::EnsureVisible);
}

void LUTTileGrid::browserChanged(LocalLUTBrowser::Property property) {
    using P = LocalLUTBrowser::Property;
    switch (property) {
        case P::asInput:
        case P::previews:
            // Clearing is what starts the new renders: the next paint finds no state for a tile
            // and tile() makes a fresh one.
            tiles_.clear();  // every tile in view renders again in the new role, once
            viewport()->update();
            break;
        case P::selection:
            scrollToSelection();
            viewport()->update();
            break;
        case P::catalog:
            // Tiles ask for their identity again once the library holds entries.
            for (auto& [option, state] : tiles_) browser_.identify(option);
            viewport()->update();
            break;
        case P::strength:
        case P::saving:
        // A repaint is enough here. pictureOf notices a changed strength by itself, and the star's
        // look is read from the model while painting.
        case P::savedIDs: viewport()->update(); break;
        default: break;
    }
}

LUTTileState& LUTTileGrid::tile(int row) {
    const LUTOption& option = model_->options()[std::size_t(row)];
    auto [found, fresh] = tiles_.try_emplace(option);
    LUTTileState& state = found->second;
    // Without previews the state is created empty and no render starts. It is not stuck that way:
    // the change of previews clears tiles_, so the tile is fresh again when they exist.
    if (fresh && browser_.previews()) {
        // The tile came into view: its thumbnail and its library identity.
        state.slot = std::make_unique<LocalLUTBrowser::TileSlot>(browser_.studio().main());
        ++renders_;
        browser_.renderTile(*state.slot, option, [this, option](LocalLUTBrowser::TileOutcome outcome) {
            // The tile is looked up again and not captured by reference, as it may have been
            // dropped in the meantime. The option is captured by value for the same reason.
            const auto found = tiles_.find(option);
            if (found == tiles_.end()) return;
            found->second.image = std::move(outcome.tile);
            // No image in the outcome means that the render failed, and the delegate then draws a
            // warning symbol in place of the photo symbol.
            found->second.failed = !found->second.image;
            // -1 lies outside the range of strengths, so the next pictureOf is sure to blend.
            // Together with the empty size and the cleared flag it voids every cached step that
            // was made from the old image.
            found->second.shownStrength = -1;
            found->second.scaledFor = QSize();
            found->second.framedValid = false;
            viewport()->update();
        });
        if (!(browser_.selection() == option)) browser_.identify(option);
    }
    return state;
}

namespace {
// A picture scaled smoothly to `size`, as 8-bit RGBA.
pixel::Bitmap scaledBitmap(const pixel::Bitmap& source, QSize size) {
    // The aspect ratio can be ignored because the caller passes a size already fitted to the
    // picture.
    const QImage scaled = pictureImage(source)
                              .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    // Copied row by row, as the two images may differ in the length of their rows. The conversion
    // above makes four bytes a pixel, which the count in memcpy relies on.
    pixel::Bitmap bitmap(scaled.width(), scaled.height(), pixel::PixelFormat::RGBA8);
    for (int y = 0; y < scaled.height(); ++y)
        std::memcpy(bitmap.row<std::uint8_t>(y), scaled.constScanLine(y), std::size_t(scaled.width()) * 4);
    return bitmap;
}
}  // namespace

// Returns the tile's picture at the present strength, or a null image while there is none. The
// reference points into the tile's state and holds only as long as the tile is kept.
const QImage& LUTTileGrid::pictureOf(int row, QSize frame) {
    LUTTileState& state = tile(row);
    if (!state.image || state.image->empty() || frame.isEmpty()) {
        // Only a picture that disappears voids the frame; a tile still waiting keeps its empty
        // frame from one paint to the next.
        if (!state.shown.isNull()) state.framedValid = false;
        state.shown = {};
        return state.shown;
    }
    // Scaled once per size, so a strength change mixes only the pixels drawn.
    const QSize fitted = QSize(state.image->width(), state.image->height()).scaled(frame, Qt::KeepAspectRatio);
    if (state.scaledFor != fitted) {
        state.scaledFor = fitted;
        state.scaledTile = scaledBitmap(*state.image, fitted);
        // The neutral picture is brought to the same size as the tile, so that the two can be
        // blended pixel for pixel.
        state.scaledNeutral = browser_.previews() ? scaledBitmap(browser_.previews()->neutral(), fitted) : pixel::Bitmap();
        state.shownStrength = -1;
    }
    // For a camera input the strength does not apply, so the tile shows the LUT in full whatever
    // the slider last held.
    const double strength = browser_.asInput() ? 1.0 : browser_.strength();
    if (state.shownStrength != strength || state.shown.isNull()) {
        blendTileOverNeutral(state.scaledNeutral, state.scaledTile, strength, state.mixed);
        state.shown = pictureImage(state.mixed);
        state.shownStrength = strength;
        state.framedValid = false;
    }
    return state.shown;
}

const QImage& LUTTileGrid::framedPictureOf(int row, QSize frame, qreal ratio, bool selected) {
    // Comes first, since the device size passed to pictureOf is the one worked out here. The grid
    // has a single frame_ for all its tiles, which share one size, so it is drawn again only on a
    // change of size or ratio.
    frame_.prepare(frame, ratio);
    const bool picture = !pictureOf(row, frame_.deviceSize()).isNull();
    // Taken after pictureOf, which may have blended anew and cleared framedValid; the test below
    // depends on that flag.
    LUTTileState& state = tile(row);
    if (!state.framedValid || state.framedSelected != selected || state.framed.size() != frame_.deviceSize() ||
        state.framed.devicePixelRatio() != ratio) {
        // An empty bitmap asks for the ground and border alone, so a waiting or failed tile has
        // its frame as well.
        frame_.compose(picture ? state.mixed : pixel::Bitmap(), selected, state.framed);
        state.framedSelected = selected;
        state.framedValid = true;
    }
    return state.framed;
}

// --- Delegate ----------------------------------------------------------------------------------

LUTTileDelegate::LUTTileDelegate(LUTTileGrid& grid, LocalLUTBrowser& browser)
    : QStyledItemDelegate(&grid), grid_(grid), browser_(browser) {}

QSize LUTTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return grid_.tileSize(); }

void LUTTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QSize size = grid_.tileSize();
    // The tile is centred across its cell and set at the top, which leaves the row gap below it.
    // editorEvent and helpEvent repeat this sum; all three must agree, or the star would be hit in
    // a place other than where it is drawn.
    const QRect tile(option.rect.left() + (option.rect.width() - size.width()) / 2, option.rect.top(), size.width(),
                     size.height());
    const bool selected = index.data(LUTTileModel::selectedRole).toBool();
    const bool favorite = index.data(LUTTileModel::favoriteRole).toBool();
    const bool starOff = index.data(LUTTileModel::starDisabledRole).toBool();
    const qreal ratio = painter->device()->devicePixelRatioF();
    const QRect frame = LUTTileGrid::pictureRect(tile);
    // This call brings the tile's state up to date, so it has to come before state.shown is tested
    // below.
    const QImage& framed = grid_.framedPictureOf(index.row(), frame.size(), ratio, selected);
    const LUTTileState& state = grid_.tile(index.row());

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture with its ground, corners and border: one copy on whole pixels.
    painter->drawImage(frame.topLeft(), framed);
    if (state.shown.isNull()) {
        const bool failed = state.failed;
        const QColor color = failed ? secondaryText() : QColor(255, 255, 255, 64);
        const QPixmap& symbol = cachedSymbol(failed ? QStringLiteral("exclamationmark.triangle") : QStringLiteral("photo"),
                                             QSize(26, 26), color, ratio);
        // QRectF gives the true middle, 97.5 for a width of 195, where QRect would round it; the
        // 26-point symbol then starts at 84.5.
        const QPointF centre = QRectF(frame).center();
        painter->drawPixmap(QPointF(centre.x() - 13, centre.y() - 13), symbol);
    }

    // The star in its dark circle.
    const QRect star = LUTTileGrid::starRect(tile);
    painter->drawPixmap(star.topLeft(), cachedStar(favorite, starOff, ratio));

    // The name, elided once per width and weight.
    painter->setFont(systemFont(11, selected ? QFont::DemiBold : QFont::Normal));
    painter->setPen(selected ? accentColor() : QColor(255, 255, 255, 217));
    // QRectF's bottom is top plus height, one more than QRect's. For a tile at 0 with a picture
    // 122 high the name starts at 127 and ends with the tile at 142.
    const QRect nameRect(tile.left(), int(QRectF(frame).bottom()) + kNameGap, tile.width(), kNameHeight);
    LUTTileState& named = grid_.tile(index.row());
    // The weight counts as well as the width, because the bold name of the selected tile is wider
    // and may need a shorter text.
    if (named.elidedWidth != nameRect.width() || named.elidedBold != selected) {
        named.elided = painter->fontMetrics().elidedText(index.data().toString(), Qt::ElideMiddle, nameRect.width());
        named.elidedWidth = nameRect.width();
        named.elidedBold = selected;
    }
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter, named.elided);
    // The view paints its items with one painter, so the font, pen and hints set here must not
    // carry over to the next.
    painter->restore();
}

bool LUTTileDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) {
    if (event->type() != QEvent::MouseButtonRelease && event->type() != QEvent::MouseButtonPress &&
        event->type() != QEvent::MouseButtonDblClick)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QSize size = grid_.tileSize();
    const QRect tile(option.rect.left() + (option.rect.width() - size.width()) / 2, option.rect.top(), size.width(),
                     size.height());
    // Outside the star the event is reported as not handled. Over the star the function returns
    // true for every press, release and double click, but saves only on a left release while the
    // star is enabled.
    if (!LUTTileGrid::starRect(tile).contains(mouse->position().toPoint())) return false;
    // The star takes its own clicks: they do not select the tile.
    if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton &&
        !index.data(LUTTileModel::starDisabledRole).toBool()) {
        // Copied out of the model, so the option stays valid even if the save leads to a new list.
        const LUTOption listed = grid_.tileModel().options()[std::size_t(index.row())];
        browser_.save(listed, !index.data(LUTTileModel::favoriteRole).toBool());
    }
    return true;
}

bool LUTTileDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QSize size = grid_.tileSize();
    const QRect tile(option.rect.left() + (option.rect.width() - size.width()) / 2, option.rect.top(), size.width(),
                     size.height());
    // The star has its own text, which depends on whether the option is a favourite; elsewhere the
    // tile shows the file's path, or the name when the option has no url.
    const QString text = LUTTileGrid::starRect(tile).contains(event->pos())
                             ? starTooltip(index.data(LUTTileModel::favoriteRole).toBool())
                             : index.data(Qt::ToolTipRole).toString();
    QToolTip::showText(event->globalPos(), text, view);
    return true;
}

}  // namespace kelmo
