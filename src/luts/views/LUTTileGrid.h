#pragma once
// The LUT browser's grid: two columns of tiles, one per visible LUT, each the LUT on
// the current shot with its name and its favourite star. A tile's thumbnail and its
// library identity are asked for when the tile is first painted and dropped when it
// scrolls out of view, so a long list costs only what is on screen; the lanes keep
// the rendered thumbnails, so a tile that comes back needs no new render. The look
// strength is drawn by mixing the full-strength thumbnail over the neutral picture,
// so moving it renders no LUT.
#include <QAbstractListModel>
#include <QImage>
#include <QListView>
#include <QStyledItemDelegate>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "luts/views/LUTTileFrame.h"
#include "luts/views/LocalLUTBrowser.h"

namespace kelmo {

// One tile as the grid knows it while it is in view.
struct LUTTileState {
    std::unique_ptr<LocalLUTBrowser::TileSlot> slot;
    std::optional<pixel::Bitmap> image;
    bool failed = false;
    // The thumbnail and the neutral picture at the size drawn, and their mix at
    // `shownStrength`, kept for repaints.
    QSize scaledFor;
    pixel::Bitmap scaledTile, scaledNeutral, mixed;
    QImage shown;
    double shownStrength = -1;
    // `shown` in its frame, as drawn; recomposed when the mix or the selection changes.
    QImage framed;
    bool framedSelected = false, framedValid = false;
    // The name as drawn, elided to `elidedWidth` in the selected weight or not.
    QString elided;
    int elidedWidth = -1;
    bool elidedBold = false;
};

class LUTTileModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { optionRole = Qt::UserRole + 1, favoriteRole, starDisabledRole, selectedRole, starLabelRole };

    explicit LUTTileModel(LocalLUTBrowser& browser, QObject* parent = nullptr);
    void setOptions(std::vector<LUTOption> options);
    const std::vector<LUTOption>& options() const { return options_; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    LocalLUTBrowser& browser_;
    std::vector<LUTOption> options_;
};

class LUTTileGrid : public QListView {
    Q_OBJECT

public:
    LUTTileGrid(LocalLUTBrowser& browser, QWidget* parent = nullptr);
    ~LUTTileGrid() override;

    void setOptions(std::vector<LUTOption> options);
    // The browser changed: the role drops every tile's picture, the strength and the
    // library's state only repaint, the selection scrolls into view.
    void browserChanged(LocalLUTBrowser::Property property);

    // The tile of a row while in view (painting starts it).
    LUTTileState& tile(int row);
    // The row's picture at the browser's strength, fitted into `frame` device pixels;
    // null while it renders or after it failed.
    const QImage& pictureOf(int row, QSize frame);
    // The row's picture finished in its frame of `frame` points (ground, rounded
    // corners, border) at `ratio` device pixels a point, as the delegate draws it.
    const QImage& framedPictureOf(int row, QSize frame, qreal ratio, bool selected);
    // Rows with a tile (started, in view).
    std::size_t liveTiles() const { return tiles_.size(); }
    // Tile renders started so far.
    std::uint64_t rendersStarted() const { return renders_; }
    LUTTileModel& tileModel() const { return *model_; }
    // The tile size for the current width: two columns 10 apart, pictures of 1.6:1.
    QSize tileSize() const;
    static QRect pictureRect(const QRect& tile);
    static QRect starRect(const QRect& tile);
    // Drops the tiles whose rows left the viewport.
    void dropHiddenTiles();
    void scrollToSelection();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void relayout();
    int layoutWidth() const;
    std::pair<int, int> visibleRows() const;

    LocalLUTBrowser& browser_;
    LUTTileModel* model_;
    std::unordered_map<LUTOption, LUTTileState> tiles_;
    LUTTileFrame frame_;
    std::uint64_t renders_ = 0;
};

class LUTTileDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    LUTTileDelegate(LUTTileGrid& grid, LocalLUTBrowser& browser);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    LUTTileGrid& grid_;
    LocalLUTBrowser& browser_;
};

// The star's texts.
QString starTooltip(bool favorite);
QString starAccessibleName(bool favorite, const QString& name);

}  // namespace kelmo
