/*
 * Offers clips in a scrolling list and hands the clicked one to a callback. The model keeps the
 * clips in a fixed order and filters through a separate list of positions, so a search never moves
 * or copies a clip. Typing feeds a ClipChooserSearch, whose results go to the model and decide
 * whether the empty note shows. The delegate paints each row purely from model roles, and a click
 * runs through choose(), which maps the visible row back to its clip.
 */
#include "timeline/strip/views/TimelineMovieChooser.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "ui/Appearance.h"
#include "ui/Icons.h"
#include "platform/dispatch/ThreadPool.h"
#include "timeline/strip/ClipChooser.h"
#include "timeline/strip/views/InspectorWidgets.h"

namespace kelmo {

namespace {
constexpr int kRowHeight = 53;  // with the 5 pt spacing: 58 pt per row

// Picture, name over detail, and the add symbol.
class ChooserDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), kRowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The view uses one painter for many rows, so the pen, font and clip set here have to be
        // undone at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect r = option.rect.adjusted(0, 0, 0, -5);
        if (option.state & QStyle::State_MouseOver) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(QColor(255, 255, 255, 18));
            painter->drawRoundedRect(r, 7, 7);
        }
        const QRectF picture(r.left() + 4, r.top() + (r.height() - 40) / 2.0, 65, 40);
        QPainterPath clip;
        clip.addRoundedRect(picture, 5, 5);
        // The black box is the backing for both cases: it lies behind the film symbol and shows
        // through any transparent part of a picture.
        painter->fillPath(clip, Qt::black);
        const QImage image = index.data(ClipChooserModel::pictureRole).value<QImage>();
        if (!image.isNull()) {
            painter->setClipPath(clip);
            // Fills the 65 by 40 box without distortion. A square picture scales to 65 by 65 and
            // loses 12.5 at the top and at the bottom to the clip.
            const QSizeF scaled = QSizeF(image.size()).scaled(picture.size(), Qt::KeepAspectRatioByExpanding);
            painter->drawImage(QRectF(picture.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled), image);
            // The name, detail and add symbol lie outside the picture, so the clip has to go
            // before they are drawn.
            painter->setClipping(false);
        } else {
            painter->drawPixmap(QRectF(picture.center() - QPointF(9, 9), QSizeF(18, 18)).toRect(),
                                symbolPixmap(QStringLiteral("film"), {18, 18}, secondaryText(), painter->device()->devicePixelRatioF()));
        }
        const int textLeft = int(picture.right()) + 10;
        // The add symbol begins 24 from the right edge, so stopping the text at 30 leaves a gap of
        // 6.
        const int textRight = r.right() - 30;
        const QString name = index.data(Qt::DisplayRole).toString();
        painter->setPen(option.palette.color(QPalette::Text));
        painter->setFont(option.font);
        const QFontMetrics metrics(option.font);
        painter->drawText(QRect(textLeft, r.top() + 7, textRight - textLeft, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(name, Qt::ElideMiddle, textRight - textLeft));
        QFont caption = textFont(TextStyle::caption);
        // This role chooses only the colour; the text itself comes from detailRole either way.
        const bool length = index.data(ClipChooserModel::showsLengthRole).toBool();
        painter->setFont(caption);
        painter->setPen(length ? option.palette.color(QPalette::Text) : secondaryText());
        const QFontMetrics small(caption);
        painter->drawText(QRect(textLeft, r.top() + 9 + metrics.height(), textRight - textLeft, small.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          small.elidedText(index.data(ClipChooserModel::detailRole).toString(), Qt::ElideRight,
                                           textRight - textLeft));
        painter->drawPixmap(QRect(r.right() - 24, r.center().y() - 9, 18, 18),
                            symbolPixmap(QStringLiteral("plus.circle.fill"), {18, 18}, lensCyan(),
                                         painter->device()->devicePixelRatioF()));
        painter->restore();
    }
};
}  // namespace

ClipChooserModel::ClipChooserModel(std::vector<Frame> clips, TimelineMediaTable media,
                                   std::unordered_map<Url, QImage> thumbnails, QObject* parent)
    : QAbstractListModel(parent), clips_(std::move(clips)), media_(std::move(media)), thumbnails_(std::move(thumbnails)) {}

// A flat list has no rows under a row, hence 0 for a valid parent. Results that are absent mean no
// filter and show every clip, while results that are present but empty mean that nothing matched
// and give 0 rows.
int ClipChooserModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return int(results_ ? results_->size() : clips_.size());
}

// With results {4, 9}, row 1 is clip 9; without results, row 1 is clip 1. An out-of-range row
// throws through at(), so data() and choose() check it first. The reference points into the
// model's own vector.
const Frame& ClipChooserModel::clipAt(int row) const {
    return clips_.at(results_ ? results_->at(std::size_t(row)) : std::size_t(row));
}

QVariant ClipChooserModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Frame& clip = clipAt(index.row());
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole: return QString::fromStdString(ClipChooser::rowName(clip));
        case detailRole: return QString::fromStdString(ClipChooser::rowDetail(clip, media_));
        case showsLengthRole: return ClipChooser::rowShowsLength(clip, media_);
        case pictureRole: {
            const auto found = thumbnails_.find(clip.url);
            // A clip without a thumbnail yields a null image, which the delegate answers with the
            // film symbol.
            return found == thumbnails_.end() ? QImage() : found->second;
        }
        default: return {};
    }
}

// Any row may stand for a different clip afterwards, so the model resets as a whole. The
// assignment has to sit between the two calls, which tell the view to drop what it knew and read
// again.
void ClipChooserModel::setResults(std::optional<std::vector<std::size_t>> results) {
    beginResetModel();
    results_ = std::move(results);
    endResetModel();
}

TimelineMovieChooser::TimelineMovieChooser(MainExecutor& main, std::vector<Frame> clips, TimelineMediaTable media,
                                           std::unordered_map<Url, QImage> thumbnails, bool forLayers,
                                           std::function<void(const Frame&)> onChoose, QWidget* parent)
    : QWidget(parent), onChoose_(std::move(onChoose)) {
    setFixedWidth(kWidth);
    // The count and the names must be read before the next statement but one moves the clips into
    // the model and leaves this vector without usable content.
    const std::size_t count = clips.size();
    auto names = ClipChooser::names(clips);
    model_ = new ClipChooserModel(std::move(clips), std::move(media), std::move(thumbnails), this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* title = new QLabel(QString::fromStdString(ClipChooser::title(forLayers)), this);
    title->setFont(textFont(TextStyle::headline));
    column->addWidget(title);
    // For a short list both search_ and searcher_ stay null, and the model keeps showing every
    // clip.
    if (ClipChooser::showsSearch(count)) {
        search_ = new QLineEdit(this);
        search_->setPlaceholderText(QStringLiteral("Search clips"));
        search_->setAccessibleName(QStringLiteral("Search clips"));
        search_->setClearButtonEnabled(true);
        column->addWidget(search_);
        // The results are positions in the names list, and the model uses them as positions in its
        // clips, so both must keep the same order. The callback also touches empty_, which is
        // assigned further down; typing is what starts a search, so the widget is complete by
        // then.
        searcher_ = std::make_unique<ClipChooserSearch>(main, ThreadPool::shared(), std::move(names),
                                                        [this](const ClipChooserSearch::Results& results) {
                                                            model_->setResults(results);
                                                            empty_->setVisible(model_->rowCount() == 0);
                                                        });
        connect(search_, &QLineEdit::textChanged, this,
                [this](const QString& text) { searcher_->type(text.toStdString()); });
    }
    list_ = new QListView(this);
    list_->setModel(model_);
    list_->setItemDelegate(new ChooserDelegate(list_));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setMouseTracking(true);
    // Lets the view measure one row and reuse the result, which holds because the delegate gives
    // each row the same height.
    list_->setUniformItemSizes(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A click acts immediately, so no row stays highlighted as the current choice.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setAccessibleName(QString::fromStdString(ClipChooser::title(forLayers)));
    list_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // An empty project would give the list no height at all, hiding its note.
    list_->setFixedHeight(count == 0 ? 28 : int(ClipChooser::listHeight(count)));
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) { choose(index.row()); });
    // The note stands inside the list, where the rows would be.
    empty_ = secondaryNote(QStringLiteral("No matching clips"), list_->viewport(), false);
    // The viewport has no layout to place the note, so its position and size are set by hand.
    empty_->move(8, 6);
    empty_->adjustSize();
    // Covers a project with no clips; after that only the search callback changes it.
    empty_->setVisible(count == 0);
    column->addWidget(list_);
    if (forLayers) {
        auto* note = secondaryNote(QStringLiteral("Picture only. Use Add audio for sound."), this);
        note->setFont(textFont(TextStyle::caption));
        column->addWidget(note);
    }
}

// Defined here because the header only declares ClipChooserSearch, and destroying the unique_ptr
// needs the full type.
TimelineMovieChooser::~TimelineMovieChooser() = default;

void TimelineMovieChooser::choose(int row) {
    // The row counts within the filtered list, so the limit is the current row count and not the
    // number of clips.
    if (row < 0 || row >= model_->rowCount()) return;
    // A copy, so the clip handed over stays valid even if the callback closes the chooser and
    // destroys its model.
    const Frame clip = model_->clipAt(row);
    if (onChoose_) onChoose_(clip);
}

}  // namespace kelmo
