/*
 * Draws the checklist rows and carries ticks back to the sheet. The model stores no rows of its
 * own: the file list, ticks, statuses and pictures are read through the callbacks of
 * ChecklistSource whenever they are needed. The view's click handler goes through setData, which
 * tells the source and then announces the change, so the repaint reads the new tick back from the
 * source. Painting also reports each file to the model, which uses the first report to ask for a
 * thumbnail. Because nothing is cached here, the owner has to call reload or refreshRows when the
 * data behind the callbacks change.
 */
#include "delivery/views/ExportChecklistView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>

#include "ui/Appearance.h"
#include "ui/Icons.h"
#include "delivery/views/DeliveryPanels.h"

namespace kelmo {

namespace {

// Pixels along a row, left to right: inset, tick, 8 of gap, tile, spacing, name. With a tick 16
// wide in a row starting at 0, the tile starts at 8 + 16 + 8 = 32 and the name at 32 + 50 + 10 =
// 92.
constexpr int kTileWidth = 50, kTileHeight = 34, kSideInset = 8, kSpacing = 10;

// One row: the tick, the tile, the name and the status.
class RowPainter : public QStyledItemDelegate {
public:
    RowPainter(ExportChecklistModel& model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}

    // The height is the same for every row, which setUniformItemSizes in the view relies on.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), ExportChecklistView::kRowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const Frame& file = model_.file(index.row());
        // Runs on every paint of the row; painted() lets only the first one for a file through.
        model_.painted(file.url);
        const ChecklistSource& source = model_.source();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Taking 3 off the top and bottom of a 43-pixel row leaves 37, just enough for the
        // 34-pixel tile.
        const QRect row = option.rect.adjusted(kSideInset, 3, -kSideInset, -3);
        int x = row.left();

        QStyleOptionButton tick;
        const int indicator = option.widget->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, option.widget);
        tick.rect = QRect(x, row.center().y() - indicator / 2, indicator, indicator);
        // A lighter box than the list's well, so an unticked row still shows its box.
        tick.palette = option.palette;
        tick.palette.setColor(QPalette::Base, QColor(72, 74, 82));
        tick.palette.setColor(QPalette::Window, QColor(150, 152, 160));
        // The tick comes straight from the source, not from the index, so a redraw is enough to
        // show a choice made elsewhere.
        tick.state = QStyle::State_Enabled | (source.included(file.url) ? QStyle::State_On : QStyle::State_Off);
        option.widget->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &tick, painter, option.widget);
        x += indicator + 8;

        const QRectF tile(x, row.center().y() - kTileHeight / 2.0, kTileWidth, kTileHeight);
        QPainterPath rounded;
        rounded.addRoundedRect(tile, 6, 6);
        painter->fillPath(rounded, QColor(255, 255, 255, int(255 * 0.06)));
        // The picture stays null until a thumbnail is there; the symbol stands in, and a later
        // refreshRows swaps it.
        const QImage picture = source.thumbnail(file.url);
        if (!picture.isNull()) {
            painter->setClipPath(rounded);
            // Fills the tile and lets the excess hang over: a 200 by 200 picture becomes 50 by 50,
            // so 8 pixels are cut off above and below by the rounded clip.
            const QSize filled = picture.size().scaled(tile.size().toSize(), Qt::KeepAspectRatioByExpanding);
            const QRectF target(tile.center().x() - filled.width() / 2.0, tile.center().y() - filled.height() / 2.0,
                                filled.width(), filled.height());
            painter->drawImage(target, picture);
            // The clip has to go before the status and the name are drawn, since both lie outside
            // the tile.
            painter->setClipping(false);
        } else {
            const QString symbol = isExportClip(file) ? QStringLiteral("film") : QStringLiteral("photo");
            const QPixmap icon = symbolPixmap(symbol, QSize(18, 18), secondaryText(), painter->device()->devicePixelRatioF());
            painter->drawPixmap(QPointF(tile.center().x() - 9, tile.center().y() - 9), icon);
        }
        x += kTileWidth + kSpacing;

        const ChecklistStatus status = source.status(file);
        const QString statusText = QString::fromStdString(status.text);
        const QFontMetrics metrics(option.font);
        // The status is measured first and keeps its full width; the name gets what remains. In a
        // row whose right edge is 391, a status 60 wide starts at 331, and a name starting at 92
        // gets 331 - 3 - 92 = 236. A status too long for the row leaves the name a width of 0
        // instead of a negative one.
        const int statusWidth = metrics.horizontalAdvance(statusText);
        const QRect statusRect(row.right() - statusWidth, row.top(), statusWidth, row.height());
        painter->setPen(status.warning ? warningOrange() : secondaryText());
        painter->drawText(statusRect, Qt::AlignRight | Qt::AlignVCenter, statusText);

        const QRect nameRect(x, row.top(), std::max(0, statusRect.left() - 3 - x), row.height());
        // Eliding in the middle keeps both the start of the name and its extension readable.
        const QString name = metrics.elidedText(QString::fromStdString(file.url.lastPathComponent()), Qt::ElideMiddle,
                                                nameRect.width());
        painter->setPen(option.palette.color(QPalette::Text));
        painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter, name);
        painter->restore();
    }

private:
    ExportChecklistModel& model_;
};

}  // namespace

ExportChecklistModel::ExportChecklistModel(ChecklistSource source, QObject* parent)
    : QAbstractListModel(parent), source_(std::move(source)) {}

int ExportChecklistModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : int(source_.files().size());
}

QVariant ExportChecklistModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const Frame& item = file(index.row());
    switch (role) {
        case Qt::DisplayRole: return QString::fromStdString(item.url.lastPathComponent());
        case Qt::ToolTipRole: return QString::fromStdString(item.url.path());
        case Qt::CheckStateRole: return source_.included(item.url) ? Qt::Checked : Qt::Unchecked;
        default: return {};
    }
}

// Only the tick can be edited. The source is told before dataChanged goes out, because views
// answer that signal by reading the value again. Anything but Checked counts as unticked.
bool ExportChecklistModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::CheckStateRole) return false;
    source_.setIncluded(file(index.row()).url, value.value<Qt::CheckState>() == Qt::Checked);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags ExportChecklistModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

// The empty reset is enough, as there are no stored rows to rebuild: views drop their selection
// and read the count again. asked_ is kept, so a file that comes back with another scope is not
// asked for twice.
void ExportChecklistModel::reload() {
    beginResetModel();
    endResetModel();
}

void ExportChecklistModel::refreshRows() {
    // Without the check an empty list would announce a range ending at row -1.
    if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1));
}

void ExportChecklistModel::painted(const Url& url) {
    // The insert comes first, so the file is recorded even when no cameIntoView is set. Passing
    // the model as context drops a queued request if the model is destroyed before it runs.
    if (!asked_.insert(url).second || !source_.cameIntoView) return;
    // Asked after the paint, so the studio's answer never lands inside it.
    QMetaObject::invokeMethod(
        this, [this, url] { source_.cameIntoView(url); }, Qt::QueuedConnection);
}

ExportChecklistView::ExportChecklistView(ExportChecklistModel* model, QWidget* parent)
    : QListView(parent), model_(model) {
    setModel(model);
    setItemDelegate(new RowPainter(*model, this));
    setUniformItemSizes(true);
    setFixedHeight(kHeight);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFrameShape(QFrame::NoFrame);
    setSpacing(0);
    // Of the 230 pixels, 218 are left for rows: five full rows of 43 take 215.
    setViewportMargins(0, 6, 0, 6);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    auto toggle = [this](const QModelIndex& index) {
        if (!index.isValid()) return;
        const bool on = model_->data(index, Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
        model_->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    };
    connect(this, &QListView::clicked, this, toggle);
}

// The inner block ends the well's painter before the base class opens its own on the same
// viewport; a widget cannot have two active painters at once.
void ExportChecklistView::paintEvent(QPaintEvent* event) {
    {
        // The list's rounded, darkened well behind the rows.
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath well;
        well.addRoundedRect(QRectF(viewport()->rect()), 12, 12);
        painter.fillPath(well, QColor(0, 0, 0, int(255 * 0.19)));
    }
    QListView::paintEvent(event);
}

}  // namespace kelmo
