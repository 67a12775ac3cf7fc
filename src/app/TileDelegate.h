#pragma once
// Paints one filmstrip tile from its TileLook: the base, the picture (the thumbnail,
// the camera's embedded picture, the warning symbol or a spinner), the four corner
// badges, the dimming and the cyan outline of the current shot. Every tile it paints
// is remembered, so the strip can report exactly the tiles on screen.
#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>

#include <vector>

#include "platform/core/Url.h"

namespace kelmo {

class Studio;
struct TileLook;

class TileDelegate : public QStyledItemDelegate {
public:
    // One tile with its outline, and the space after it.
    static constexpr int kTileWidth = 82, kTileHeight = 60, kSpacing = 7;

    explicit TileDelegate(Studio& studio, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The rows painted since the last call.
    std::vector<int> takePainted();
    bool paintedSpinner() const { return spinner_; }
    void setSpinnerStep(int step) { step_ = step; }

private:
    const QPixmap& symbol(const char* name, int side, const QColor& color, qreal ratio) const;

    Studio& studio_;
    mutable std::vector<int> painted_;
    mutable bool spinner_ = false;
    int step_ = 0;
    mutable QHash<QString, QPixmap> symbols_;
};

}  // namespace kelmo
