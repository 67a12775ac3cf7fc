#pragma once
// The review strip of the Grade Shoot sheet: a horizontal list of one tile per shown
// shot, painted by one delegate. A tile is a 105 × 72 box with the shot's render (or
// its poster, or a "film" / "photo" symbol), its badges, a focus ring and, for shots
// without a problem, a 28 × 28 include button in the top trailing corner. Only the
// tiles painted ask for a render.
#include <QAbstractListModel>
#include <QHash>
#include <QPixmap>
#include <QImage>
#include <QListView>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>
#include <unordered_set>
#include <vector>

#include "platform/core/Url.h"

namespace kelmo::shoot {

// What one tile shows.
struct TileData {
    Url url;
    QString name;
    bool isClip = false;
    bool isFocused = false;
    bool isReference = false;
    bool isIncluded = true;
    std::optional<QString> warning;
    std::optional<QString> problem;
    QImage poster;
    QImage image;  // the tile's own render; null until there is one
};

class ShootStripModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { urlRole = Qt::UserRole + 1, includedRole, problemRole };
    using QAbstractListModel::QAbstractListModel;

    void setTiles(std::vector<TileData> tiles);
    const std::vector<TileData>& tiles() const { return tiles_; }
    // Sets the render of a tile still shown; false when the URL is gone.
    bool setImage(const Url& url, QImage image);
    int rowOf(const Url& url) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<TileData> tiles_;
};

class ShootTileDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int kWidth = 105, kHeight = 72, kSpacing = 9, kButton = 28;
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // The include button's square inside a tile's rectangle.
    static QRect includeButtonRect(const QRect& tile);
    // The include button's help and accessible name (the action a click performs);
    // empty for a tile without the button (a shot with a problem).
    static QString includeButtonHelp(const TileData& tile);
    static QString includeButtonName(const TileData& tile);
    // Over the include button its own help; elsewhere the tile's.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    // A 12-point badge symbol over its shadow (black at 0.33, radius 3, no offset),
    // kBadgeMargin points larger on every side.
    static constexpr int kBadge = 12, kBadgeMargin = 4;
    const QPixmap& badge(const char* name, const QColor& color, qreal ratio) const;
    // Called when a painted tile wants its render.
    std::function<void(const TileData&)> wantsImage;
    std::function<void(const Url&)> toggled;
    bool swallowClick = false;

private:
    // The symbols drawn once per name, size, colour and pixel ratio.
    const QPixmap& symbol(const char* name, int side, const QColor& color, qreal ratio) const;
    const QPixmap& face(const TileData& tile, qreal ratio) const;
    const QPixmap& overlay(const TileData& tile, qreal ratio) const;
    mutable QHash<QString, QPixmap> symbols_;
    mutable QHash<QString, QPixmap> faces_;
    mutable QHash<QString, QPixmap> overlays_;  // a few dozen kinds at most
};

class ShootStripView : public QListView {
    Q_OBJECT

public:
    explicit ShootStripView(QWidget* parent = nullptr);
    ShootStripModel& stripModel() { return model_; }
    ShootTileDelegate& tileDelegate() { return delegate_; }
    // Scrolls the tile of `url` to the centre, without animation.
    void centre(const Url& url);
    // The shots whose tiles are at least partly in view.
    std::unordered_set<Url> visibleUrls() const;

signals:
    void tileClicked(const Url& url);
    // The tiles in view may have changed (a scroll, a resize, new rows).
    void visibleRangeChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ShootStripModel model_;
    ShootTileDelegate delegate_;
};

}  // namespace kelmo::shoot
