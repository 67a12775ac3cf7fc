/*
 * Paints all the looks as tiles of one widget, three to a row, with no child widgets. tileRect()
 * is the single source of geometry: painting, clicks, tooltips and accessibility all use it, so
 * they agree on where a tile is. setLooks() supplies names and selection, while the pictures are
 * read from the studio at each paint. A click or an accessible press ends in choose(), which only
 * asks the studio to apply the look; the ring moves when setLooks() brings the new selection.
 */
#include "inspector/views/LookGrid.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolTip>

#include "ui/Appearance.h"
#include "ui/PictureImage.h"
#include "studio/Studio.h"

namespace kelmo {

namespace {
constexpr int kColumns = 3, kColumnSpacing = 7, kRowSpacing = 9;
constexpr int kSwatchHeight = 50, kRingPadding = 3, kNameSpacing = 4, kNameHeight = 14;
// 50 + 2 * 3 + 4 + 14 = 74 pixels, whatever the width.
constexpr int kTileHeight = kSwatchHeight + 2 * kRingPadding + kNameSpacing + kNameHeight;

QFont nameFont(bool selected) { return systemFont(11, selected ? QFont::DemiBold : QFont::Normal); }

// One tile for assistive technology: a button named by its look, marked selected
// when it is the current look, that chooses the look when pressed.
class AccessibleTile : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    AccessibleTile(LookGrid* grid, std::size_t index) : grid_(grid), index_(index) {}
    // A tile object can outlive what it describes: the pointer turns null when the grid is
    // destroyed, and a shorter list leaves old indexes past its end. The methods that read the
    // list test this first.
    bool isValid() const override { return grid_ && index_ < grid_->looks().size(); }
    // Tiles are only painted, so there is no QObject behind one; Qt reaches them through the ids
    // that AccessibleGrid registers.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return grid_ ? grid_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(grid_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (!isValid() || (t != QAccessible::Name && t != QAccessible::Description)) return {};
        return QString::fromStdString(grid_->looks()[index_]);
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return {};
        // tileRect() is in the grid's coordinates, while assistive technology expects screen
        // coordinates.
        const QRect tile = grid_->tileRect(index_);
        return QRect(grid_->mapToGlobal(tile.topLeft()), tile.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.selectable = true;
        state.selected = isValid() && grid_->looks()[index_] == grid_->selected();
        state.disabled = grid_ && !grid_->isEnabled();
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() && isValid()) grid_->choose(index_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<LookGrid> grid_;
    std::size_t index_;
};

// Presents the painted tiles as children of a list. Tile objects are made on first request and
// remembered by index, so a tile always speaks for the look now at its position, not for the one
// it was created with.
class AccessibleGrid : public QAccessibleWidget {
public:
    explicit AccessibleGrid(LookGrid* grid) : QAccessibleWidget(grid, QAccessible::List) {}
    LookGrid* grid() const { return static_cast<LookGrid*>(widget()); }
    int childCount() const override { return int(grid()->looks().size()); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        auto& tiles = const_cast<AccessibleGrid*>(this)->tiles_;
        if (tiles.size() <= std::size_t(index)) tiles.resize(std::size_t(index) + 1, 0);
        // An id of 0 means no tile has been made yet. A tile can also have been dropped from Qt's
        // registry since, and is then registered anew.
        if (!tiles[std::size_t(index)] || !QAccessible::accessibleInterface(tiles[std::size_t(index)]))
            tiles[std::size_t(index)] = QAccessible::registerAccessibleInterface(new AccessibleTile(grid(), std::size_t(index)));
        return QAccessible::accessibleInterface(tiles[std::size_t(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // Comparing pointers works because child() returns the same registered object for an index
        // each time.
        for (int i = 0; i < childCount(); ++i)
            if (this->child(i) == child) return i;
        return -1;
    }
    ~AccessibleGrid() override {
        // The registry holds the tiles, and with no QObject behind them nothing else would release
        // them along with the grid.
        for (auto id : tiles_)
            if (id && QAccessible::accessibleInterface(id)) QAccessible::deleteAccessibleInterface(id);
    }

private:
    std::vector<QAccessible::Id> tiles_;
};

QAccessibleInterface* gridFactory(const QString& className, QObject* object) {
    // Qt offers class names to every installed factory, so any other name must give null. The name
    // includes the namespace, as the meta-object reports it; renaming either one breaks the match.
    if (className == QLatin1String("kelmo::LookGrid") && object && object->isWidgetType())
        return new AccessibleGrid(static_cast<LookGrid*>(object));
    return nullptr;
}
}  // namespace

LookGrid::LookGrid(Studio& studio, QWidget* parent) : QWidget(parent), studio_(studio) {
    // A static initialiser runs once, so the factory is installed a single time however many grids
    // are made.
    static const bool installed = (QAccessible::installFactory(gridFactory), true);
    (void)installed;
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Makes layouts ask heightForWidth() for the height instead of relying on the size hint alone.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMouseTracking(false);
    setCursor(Qt::PointingHandCursor);
}

void LookGrid::setLooks(std::vector<std::string> names, std::string selected) {
    // Compared before names_ is overwritten. Only the number of looks affects the height, so new
    // names in equal number need a repaint but no new layout.
    const bool resized = names.size() != names_.size();
    if (names == names_ && selected == selected_) return;
    names_ = std::move(names);
    selected_ = std::move(selected);
    if (resized) updateGeometry();
    update();
}

// At a width of 258 this is (258 - 14) / 3 = 81, rounded down. The minimum of 10 keeps tiles from
// shrinking to nothing or to a negative width.
int LookGrid::columnWidth(int width) const { return std::max(10, (width - (kColumns - 1) * kColumnSpacing) / kColumns); }

int LookGrid::heightForWidth(int) const {
    // Rounds up to whole rows: seven looks give (7 + 2) / 3 = 3 rows and a height of 3 * 74 + 2 *
    // 9 = 240. The width does not matter, because the column count and tile height are fixed.
    const int rows = int((names_.size() + kColumns - 1) / kColumns);
    return rows == 0 ? 0 : rows * kTileHeight + (rows - 1) * kRowSpacing;
}

QSize LookGrid::sizeHint() const { return QSize(258, heightForWidth(258)); }

QRect LookGrid::tileRect(std::size_t index) const {
    const int column = int(index % kColumns), row = int(index / kColumns);
    const int w = columnWidth(width());
    // The columns share the width; what division leaves over centres the grid.
    const int used = kColumns * w + (kColumns - 1) * kColumnSpacing;
    const int left = (width() - used) / 2;
    // At a width of 258, index 4 is column 1 of row 1: x = 88, y = 83, 81 wide and 74 high.
    return QRect(left + column * (w + kColumnSpacing), row * (kTileHeight + kRowSpacing), w, kTileHeight);
}

int LookGrid::indexAt(const QPoint& point) const {
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (tileRect(i).contains(point)) return int(i);
    // Points in the gaps between tiles belong to no look.
    return -1;
}

void LookGrid::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!isEnabled()) painter.setOpacity(0.45);
    const auto& styles = studio_.styles();
    painted_ = 0;
    for (std::size_t i = 0; i < names_.size(); ++i) {
        const QRect tile = tileRect(i);
        // Tiles outside the exposed area are skipped, so scrolling paints only what comes into
        // view; painted_ counts the ones drawn.
        if (!tile.intersects(event->rect())) continue;
        ++painted_;
        const bool selected = names_[i] == selected_;
        // Inset by one pixel so that the two-pixel pen covers pixels 0 to 2 and stays inside the
        // tile. The swatch starts at 3, which leaves a one-pixel gap inside the ring.
        const QRectF ring(tile.left() + 1, tile.top() + 1, tile.width() - 2, kSwatchHeight + 2 * kRingPadding - 2);
        const QRectF swatch = QRectF(tile.left(), tile.top(), tile.width(), kSwatchHeight + 2 * kRingPadding)
                                  .adjusted(kRingPadding, kRingPadding, -kRingPadding, -kRingPadding);
        QPainterPath clip;
        clip.addRoundedRect(swatch, 9, 9);
        // Fills the swatch faintly first, so a look without a picture yet still shows as a tile.
        painter.fillPath(clip, QColor(255, 255, 255, 18));
        if (auto found = styles.find(names_[i]); found != styles.end()) {
            const QImage image = pictureImage(found->second);
            if (!image.isNull()) {
                // Filled, keeping the picture's proportions; the overflow is cut off.
                const QSizeF scaled = QSizeF(image.size()).scaled(swatch.size(), Qt::KeepAspectRatioByExpanding);
                // For a 75 by 50 swatch, a 300 by 100 picture scales to 150 by 50 and is centred,
                // losing 37.5 on each side.
                const QRectF target(swatch.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
                // Limits the clip to the picture; left in place, it would cut off the ring and the
                // name drawn next.
                painter.save();
                painter.setClipPath(clip);
                painter.drawImage(target, image);
                painter.restore();
            }
        }
        if (selected) {
            painter.setPen(QPen(lensCyan(), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(ring, 11, 11);
        }
        const QRect nameRect(tile.left(), tile.top() + kSwatchHeight + 2 * kRingPadding + kNameSpacing, tile.width(),
                             kNameHeight);
        // The selected name is bolder and wider, so the text is elided with the same font that
        // draws it.
        const QFont font = nameFont(selected);
        painter.setFont(font);
        painter.setPen(selected ? lensCyan() : QColor(255, 255, 255, 204));
        const QString name = QString::fromStdString(names_[i]);
        painter.drawText(nameRect, Qt::AlignHCenter | Qt::AlignVCenter,
                         QFontMetrics(font).elidedText(name, Qt::ElideMiddle, nameRect.width()));
    }
}

void LookGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const int index = indexAt(event->position().toPoint());
    if (index >= 0) choose(std::size_t(index));
}

void LookGrid::choose(std::size_t index) {
    // An index past the end is ignored.
    if (index < names_.size()) studio_.applyLibraryLook(names_[index]);
}

bool LookGrid::event(QEvent* event) {
    // The tooltip depends on the tile under the pointer and gives the full name, which may be
    // elided in the grid. Over a gap a tooltip still showing is hidden.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int index = indexAt(help->pos());
        if (index >= 0) QToolTip::showText(help->globalPos(), QString::fromStdString(names_[std::size_t(index)]), this);
        else QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

}  // namespace kelmo
