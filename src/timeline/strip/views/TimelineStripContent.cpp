/*
 * Paints the ruler and the cut cells, turns pointer and menu input into calls on the model, and
 * keeps the pictures and peaks the cells show. A new layout enters through setLayout, where
 * syncCells carries over the state of cells that stay, starts loads for new ones and cancels those
 * that left. Finished loads find their cell again by the cut's id, store the result and ask for a
 * repaint, while failed ones leave a mark that a timer picks up. Painting only reads this state,
 * so it can show grey slots or a thumbnail while loads are still running.
 */
#include "timeline/strip/views/TimelineStripContent.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QPointer>
#include <QHelpEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cmath>

#include "ui/Appearance.h"
#include "ui/ClearPixmap.h"
#include "ui/Icons.h"
#include "timeline/strip/ClipArtwork.h"
#include "timeline/strip/MotionMarkers.h"
#include "timeline/strip/TimelineRuler.h"
#include "timeline/strip/views/MotionMarkersPainter.h"
#include "timeline/strip/views/StripColors.h"
#include "timeline/strip/views/TimelinePointer.h"

namespace kelmo {
namespace {

using Model = TimelineStripModel;
constexpr double kBand = 17;  // the waveform band under the posters

// QImage does not copy the memory it is given, so a bitmap on the heap keeps the pixels alive
// until the last copy of the image is gone and the cleanup function runs. The row length is passed
// on because rows may be padded.
QImage imageOf(const pixel::Bitmap& bitmap) {
    auto* kept = new pixel::Bitmap(bitmap);  // shares the pixels; freed with the image
    return QImage(
        reinterpret_cast<const uchar*>(kept->data()), kept->width(), kept->height(), int(kept->rowBytes()),
        QImage::Format_RGBA8888, [](void* info) { delete static_cast<pixel::Bitmap*>(info); }, kept);
}

QString timecode(double seconds) { return QString::fromStdString(TimelineDraft::timecode(seconds, true)); }

}  // namespace

TimelineStripContent::TimelineStripContent(TimelineStripModel& model, TimelineArtwork& artwork, QWidget* parent)
    : QWidget(parent), model_(model), artwork_(artwork), pointer_(new TimelinePointer(this)) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    pointer_->setOrigin({Model::kInset, Model::kVerticalInset});
    pointer_->setSend([this](const TimelinePointerEvent& event) {
        // The model reads each event against a layout, so input that comes before the first layout
        // is dropped.
        if (!layout_) return;
        model_.handlePointer(event, *layout_);
        if (onGesture) onGesture();
        update();
    });
    // A gesture that is interrupted has no closing event, so the model is told to end it, and the
    // playhead and the picture are brought up to date as after any other event.
    pointer_->setLost([this] {
        model_.endGesture();
        if (onGesture) onGesture();
        update();
    });
    // The timer is only set up here; a failed load starts it.
    retry_.setInterval(2000);
    connect(&retry_, &QTimer::timeout, this, [this] { retryFailed(); });
    setAccessibleName("Timeline");
}

// The callbacks of the loads hold a plain pointer to this widget, so the loads are cancelled
// before it goes.
TimelineStripContent::~TimelineStripContent() {
    for (auto& [id, state] : cells_) {
        state.posterLoad.cancel();
        state.peakLoad.cancel();
    }
}

// The layout must be stored first, because syncCells and the painting both read the stored copy.
void TimelineStripContent::setLayout(const TimelineLayout& layout) {
    layout_ = layout;
    syncCells();
    update();
}

// The pointer is good until the next syncCells, which replaces the whole map. Null means no state
// is kept for the cut, and painting then falls back to the thumbnail or grey.
const TimelineStripContent::CellState* TimelineStripContent::cellState(const Uuid& cut) const {
    const auto found = cells_.find(cut);
    return found == cells_.end() ? nullptr : &found->second;
}

// Starts the requested loads for one cell, first cancelling the load of the same sort. Without
// media facts nothing is started. The callbacks capture the cut's id and not the state, because
// syncCells moves states from one map to another while loads run.
void TimelineStripContent::startLoads(CellState& state, const TimelineCut& cut, const TimelineMedia* media, bool posters,
                                      bool peaks) {
    if (!media) return;
    const Uuid id = cut.id;
    if (posters) {
        // The mark is cleared before the load starts, so when it is set it speaks of the latest
        // attempt.
        state.postersFailed = false;
        state.posterLoad.cancel();
        const int count = state.count;
        // An empty library stands in when none was set, since the load dereferences the pointer.
        auto library = library_ ? library_ : std::make_shared<const Engine::CubeLibrary>();
        // The load works on copies of the cut and its media, so a new draft handed over meanwhile
        // cannot change them under it.
        const TimelineMedia facts = *media;
        // Without a thumbnail to show meanwhile, the first poster shows as soon as it is made.
        std::function<void(const pixel::Bitmap&)> first;
        if (!thumbnails_ || !thumbnails_->contains(cut.source)) {
            QPointer<TimelineStripContent> self(this);
            first = [self, id, count](const pixel::Bitmap& poster) {
                // The poster is handed over from within the load, so the widget is touched only in
                // a call queued to the application's thread. The application object is the target
                // because the widget may be gone by then, which the QPointer shows.
                QMetaObject::invokeMethod(
                    qApp, [self, id, count, poster] {
                        if (!self) return;
                        const auto found = self->cells_.find(id);
                        // A zoom may have changed the number of posters since the load began. If
                        // the cell went from 4 to 6, a poster made for 4 is dropped.
                        if (found == self->cells_.end() || found->second.count != count) return;
                        CellState& s = found->second;
                        // Once the first slot has a picture, a late preview must not wipe the set
                        // that came with it.
                        if (!s.images.empty() && !s.images[0].isNull()) return;
                        // Only slot 0 is filled. paintCell repeats that picture in the slots that
                        // are still empty.
                        s.images.assign(std::size_t(count), QImage());
                        s.images[0] = imageOf(poster);
                        self->update();
                    },
                    Qt::QueuedConnection);
            };
        }
        state.posterLoad = artwork_.load(
            cut, count,
            [cut, facts, library, count, first](const CancellationToken& token) {
                return ClipArtwork::loadPosters(cut, facts, *library, count, token, first);
            },
            [this, id, count](ArtworkEntryPtr entry) {
                const auto found = cells_.find(id);
                if (found == cells_.end() || found->second.count != count) return;
                CellState& s = found->second;
                // An empty entry means the load failed. The cell is marked and the timer started;
                // if it was already running, its two seconds begin again.
                if (!entry) {
                    s.postersFailed = true;
                    retry_.start();
                    return;
                }
                s.images.assign(std::size_t(count), QImage());
                for (const auto& [i, bitmap] : entry->images) {
                    // Entries outside the row are skipped, and slots for which no picture came
                    // stay null.
                    if (i >= 0 && i < count) s.images[std::size_t(i)] = imageOf(bitmap);
                }
                update();
            });
    }
    if (peaks && media->hasAudio) {
        state.peaksFailed = false;
        state.peakLoad.cancel();
        state.peakLoad = artwork_.load(
            cut, 0,
            [cut](const CancellationToken& token) {
                TimelineArtworkEntry entry;
                entry.peaks = ClipArtwork::readPeaks(cut, token);
                return entry;
            },
            [this, id](ArtworkEntryPtr entry) {
                // Peaks belong to the cut alone and do not depend on the number of posters, so
                // finding the id is enough here.
                const auto found = cells_.find(id);
                if (found == cells_.end()) return;
                if (!entry) {
                    found->second.peaksFailed = true;
                    retry_.start();
                    return;
                }
                found->second.peaks = entry->peaks;
                update();
            });
    }
}

// Builds a new map of the visible cells, taking states out of the old one as they match. Whatever
// is left in the old map afterwards has gone out of view.
void TimelineStripContent::syncCells() {
    if (!layout_) return;
    const TimelineDraft& draft = *layout_->draft;
    std::unordered_map<Uuid, CellState> next;
    for (const TimelineLayout::Cell& cell : layout_->visibleCells(model_.pinned())) {
        const TimelineCut& cut = draft.cuts[cell.index];
        const double w = layout_->spacing->widths[cell.index] - Model::kCellGap;
        const int count = ClipArtwork::posterCount(w);
        const TimelineMedia* media = draft.mediaFor(cut.source);
        auto found = cells_.find(cut.id);
        // A state is kept only while the cut's start and end are unchanged. Trimming a clip alters
        // what its posters and peaks show, so both are then loaded again.
        if (found != cells_.end() && found->second.start == cut.start && found->second.end == cut.end) {
            CellState state = std::move(found->second);
            cells_.erase(found);
            // A zoom that changes the number of posters reloads just those; the peaks stay, since
            // painting spreads them over any width.
            if (state.count != count) {
                state.count = count;
                state.images.clear();
                startLoads(state, cut, media, true, false);
            }
            next.emplace(cut.id, std::move(state));
            continue;
        }
        if (found != cells_.end()) {
            found->second.posterLoad.cancel();
            found->second.peakLoad.cancel();
            cells_.erase(found);
        }
        CellState state;
        state.cut = cut.id;
        state.start = cut.start;
        state.end = cut.end;
        state.count = count;
        // The state goes into the map before its loads start, so the load handles are written into
        // the stored state and not into a moved-from one.
        auto [slot, added] = next.emplace(cut.id, std::move(state));
        startLoads(slot->second, cut, media, true, true);
    }
    // Cells that left the window stop loading.
    for (auto& [id, state] : cells_) {
        state.posterLoad.cancel();
        state.peakLoad.cancel();
    }
    // The load callbacks look in cells_, so the new states can be found there from here on.
    cells_ = std::move(next);
}

// Each tick reloads what is marked as failed, and starting a load clears its mark. A failure that
// is retried at one tick and not marked again by the next lets that next tick find nothing and
// stop the timer.
void TimelineStripContent::retryFailed() {
    if (!layout_) return;
    const TimelineDraft& draft = *layout_->draft;
    bool any = false;
    for (const TimelineLayout::Cell& cell : layout_->visibleCells(model_.pinned())) {
        const TimelineCut& cut = draft.cuts[cell.index];
        const auto found = cells_.find(cut.id);
        if (found == cells_.end()) continue;
        CellState& state = found->second;
        if (state.postersFailed || state.peaksFailed) {
            any = true;
            startLoads(state, cut, draft.mediaFor(cut.source), state.postersFailed, state.peaksFailed);
        }
    }
    if (!any) retry_.stop();
}

// Takes a point in the widget's coordinates and removes the insets first. Both ranges include
// their start and exclude their end, so a point exactly at the spacing's width hits nothing.
std::optional<std::size_t> TimelineStripContent::cellAt(QPointF point) const {
    if (!layout_ || layout_->count() == 0) return std::nullopt;
    const double x = point.x() - Model::kInset;
    const double y = point.y() - Model::kVerticalInset;
    if (y < Model::kLaneTop || y >= Model::kLaneTop + Model::kLaneHeight) return std::nullopt;
    if (x < 0 || x >= layout_->spacing->width) return std::nullopt;
    return layout_->indexAt(x);
}

// The gap is split between both sides: with a gap of 2, a cell with origin 100 and width 60 starts
// at 101 after the inset and is 58 wide. The rectangle is where the cell rests, without the offset
// of a drag.
QRectF TimelineStripContent::cellRect(std::size_t index) const {
    if (!layout_ || index >= layout_->count()) return {};
    const double x = Model::kInset + layout_->spacing->origins[index] + Model::kCellGap / 2;
    return {x, Model::kVerticalInset + Model::kLaneTop, layout_->spacing->widths[index] - Model::kCellGap,
            Model::kLaneHeight};
}

void TimelineStripContent::paintRuler(QPainter& painter) {
    const TimelineLayout& layout = *layout_;
    const double width = layout.window.end - layout.window.start;
    if (width <= 0) return;
    // The ruler is drawn into a pixmap once for each window and reused while TimelineRuler calls
    // the layouts the same, so scrolling within a window only draws the pixmap again.
    if (!rulerLayout_ || !TimelineRuler::same(*rulerLayout_, layout)) {
        const qreal ratio = devicePixelRatioF();
        // The pixmap is sized in device pixels to stay sharp: a window 512 wide at a ratio of 1.5
        // needs 768.
        ruler_ = clearDevicePixmap(
            QSize(int(std::ceil(width * ratio)), int(std::ceil(TimelineRuler::kHeight * ratio))), ratio);
        QPainter p(&ruler_);
        p.setFont(systemFont(10));
        const double bottom = TimelineRuler::kHeight;
        for (const RulerTick& tick : TimelineRuler::ticks(layout)) {
            if (tick.major) {
                p.setPen(secondaryText());
                p.drawText(QPointF(tick.x + 5, 1 + p.fontMetrics().ascent()), QString::fromStdString(tick.label));
                p.fillRect(QRectF(tick.x, bottom - TimelineRuler::kMajorHeight, 1, TimelineRuler::kMajorHeight),
                           StripColors::withAlpha(Qt::white, 0.55));
            } else {
                p.fillRect(QRectF(tick.x, bottom - TimelineRuler::kMinorHeight, 1, TimelineRuler::kMinorHeight),
                           StripColors::withAlpha(Qt::white, 0.25));
            }
        }
        rulerLayout_ = layout;
    }
    // Tick positions count from the start of the window, and placing the pixmap there puts them at
    // their place on the timeline.
    painter.drawPixmap(QPointF(layout.window.start, 0), ruler_);
}

// Paints one cell from back to front: posters, sound band, title, markers, handles and outline.
// paintEvent has already moved the painter by the insets, so positions here are bare layout
// positions, unlike those of cellRect.
void TimelineStripContent::paintCell(QPainter& painter, std::size_t i) {
    const TimelineLayout& layout = *layout_;
    const TimelineDraft& draft = *layout.draft;
    const TimelineCut& cut = draft.cuts[i];
    const TimelineMedia* media = draft.mediaFor(cut.source);
    const bool hasAudio = media && media->hasAudio;
    const bool selected = model_.cellSelected(i);
    // The drag index is optional, and an empty one equals no index, so without a drag no cell
    // counts as dragged.
    const bool dragged = model_.dragIndex() == i;
    const double w = layout.spacing->widths[i] - Model::kCellGap;
    double x = layout.spacing->origins[i] + Model::kCellGap / 2;
    if (dragged) x += model_.dragOffset();
    const double top = Model::kLaneTop;
    const QRectF cell(x, top, w, Model::kLaneHeight);
    const CellState* state = cellState(cut.id);

    painter.save();
    QPainterPath shape;
    shape.addRoundedRect(cell, 8, 8);
    // A dragged cell is see-through only to the strip's own background: the cells it
    // passes over, their names and lengths, stay hidden under it.
    if (dragged) painter.fillPath(shape, palette().color(QPalette::Window));
    painter.setOpacity(dragged ? Model::kDraggedOpacity : 1);
    painter.setClipPath(shape, Qt::IntersectClip);

    // Posters, aspect-filled into equal cells; grey where none has come.
    const int count = state ? state->count : ClipArtwork::posterCount(w);
    const double posterHeight = Model::kLaneHeight - (hasAudio ? kBand : 0);
    const QImage* fallback = nullptr;
    if (thumbnails_) {
        const auto found = thumbnails_->find(cut.source);
        if (found != thumbnails_->end() && !found->second.isNull()) fallback = &found->second;
    }
    for (int k = 0; k < count; ++k) {
        const QRectF slot(x + w * k / count, top, w / count, posterHeight);
        // The half point of extra width covers the seam that antialiasing would leave between
        // neighbouring slots.
        painter.fillRect(slot.adjusted(0, 0, 0.5, 0), StripColors::posterGrey());
        const QImage* picture = nullptr;
        // The slot's own poster comes first, then the cell's first poster, then the source's
        // thumbnail; with none of these the grey remains.
        if (state && std::size_t(k) < state->images.size() && !state->images[std::size_t(k)].isNull()) {
            picture = &state->images[std::size_t(k)];
        } else if (state && !state->images.empty() && !state->images[0].isNull()) {
            picture = &state->images[0];
        } else {
            picture = fallback;
        }
        if (!picture) continue;
        // The larger scale fills the slot in both directions. A picture of 160 by 90 in a slot of
        // 40 by 45 gets max(0.25, 0.5) = 0.5, so it becomes 80 by 45 and the clip cuts 20 from
        // each side.
        const double scale = std::max(slot.width() / picture->width(), slot.height() / picture->height());
        const QSizeF size(picture->width() * scale, picture->height() * scale);
        const QRectF target(slot.center().x() - size.width() / 2, slot.center().y() - size.height() / 2, size.width(),
                            size.height());
        painter.save();
        painter.setClipRect(slot, Qt::IntersectClip);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(target, *picture);
        painter.restore();
    }

    // The clip's own sound under the posters.
    if (hasAudio) {
        const QRectF band(x, top + posterHeight, w, kBand);
        painter.fillRect(band, cut.muted ? StripColors::mutedBand() : StripColors::withAlpha(StripColors::accentBlue(), 0.32));
        if (state && !state->peaks.empty()) {
            QPainterPath lines;
            const std::size_t n = state->peaks.size();
            const double H = kBand;
            for (double px = 0; px < w; px += 2) {
                // Maps the position in the cell to a peak: with 50 peaks over a width of 100,
                // position 50 takes peak 25. The limit keeps rounding at the right end inside the
                // list.
                const std::size_t index = std::min(n - 1, std::size_t(px / w * double(n)));
                // The square root lifts quiet sound. In the band of 17, a peak of 0.25 gives 8.5,
                // a peak of 1 gives 17 and is cut to 15 to leave a point above and below, and
                // silence still shows a line of 1.
                const double u = std::sqrt(std::max(state->peaks[index], 0.0f)) * H;
                const double length = u >= 1 ? std::min(u, H - 2) : std::min(1.0, H - 2);
                lines.moveTo(x + px, band.top() + (H - length) / 2);
                lines.lineTo(x + px, band.top() + (H + length) / 2);
            }
            // Antialiasing is off for the vertical lines so they stay crisp, and comes back on for
            // the shapes that follow.
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.setPen(QPen(cut.muted ? StripColors::mutedGrey() : StripColors::waveBlue(), 1.25));
            painter.drawPath(lines);
            painter.setRenderHint(QPainter::Antialiasing, true);
        }
    }

    // Title over the top of the posters.
    {
        // A selected cell has trim handles painted over its ends, so its title starts further in.
        const double inset = selected ? 16 : 8;
        QFont font = systemFont(11, QFont::Medium);
        const QFontMetricsF metrics(font);
        const double textTop = top + 6;
        const double bandHeight = 6 + metrics.height() + 15;
        QLinearGradient shade(0, top, 0, top + bandHeight);
        shade.setColorAt(0, StripColors::withAlpha(Qt::black, 0.82));
        shade.setColorAt(1, StripColors::withAlpha(Qt::black, 0));
        painter.fillRect(QRectF(x, top, w, bandHeight), shade);
        painter.setFont(font);
        painter.setPen(Qt::white);
        double left = x + inset;
        double right = x + w - inset;
        if (cut.muted) {
            painter.drawPixmap(QPointF(left, textTop + (metrics.height() - 12) / 2),
                               symbolPixmap("speaker.slash.fill", QSize(12, 12), Qt::white, devicePixelRatioF()));
            left += 12 + 5;
        }
        // The length is drawn before the name and takes its width plus 5 off the right side, so
        // the name is shortened to what remains and the two never overlap.
        if (Model::showsLength(w)) {
            const QString length = timecode(cut.end - cut.start);
            const double lw = metrics.horizontalAdvance(length);
            painter.drawText(QRectF(right - lw, textTop, lw, metrics.height()), Qt::AlignRight | Qt::AlignVCenter, length);
            right -= lw + 5;
        }
        const std::string name = media ? media->frame.url.lastPathComponent() : cut.source.lastPathComponent();
        // In a narrow cell the icon and the length can use up more than the whole width; the limit
        // turns a negative remainder into 0.
        const QString elided = metrics.elidedText(QString::fromStdString(name), Qt::ElideMiddle, std::max(right - left, 0.0));
        painter.drawText(QRectF(left, textTop, std::max(right - left, 0.0), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         elided);
    }

    // Keyframe markers along the bottom.
    if (cut.motion && !cut.motion->keys.empty()) {
        const MotionMarkers::Placement placed =
            MotionMarkers::place(cut.motion->keys, cut.start, cut.end, draft.starts[i], layout);
        // With sound, the markers stand 19 points above the lane's bottom, which clears the band
        // of 17 by 2; without it they stand 4 above.
        const double markerTop = top + Model::kLaneHeight - (hasAudio ? 19 : 4) - MotionMarkers::kHeight;
        paintMotionMarkers(painter, placed,
                      QPointF(layout.spacing->origins[i] + placed.shift + (dragged ? model_.dragOffset() : 0), markerTop));
    }

    // Trim handles of the selected cell.
    if (selected) {
        for (bool isStart : {true, false}) {
            // The model can shift a handle from its resting place at the cell's end. The clip is
            // still the cell's shape, so whatever is shifted beyond it is not drawn.
            const double shift = model_.trimHandleShift(isStart, i, layout);
            const double hx = (isStart ? x : x + w - Model::kTrimHandleWidth) + shift;
            QPainterPath tab;
            tab.addRoundedRect(QRectF(hx, top, Model::kTrimHandleWidth, Model::kLaneHeight), 5, 5);
            painter.fillPath(tab, StripColors::accentBlue());
            QPainterPath grip;
            grip.addRoundedRect(QRectF(hx + (Model::kTrimHandleWidth - 3) / 2, top + (Model::kLaneHeight - 24) / 2, 3, 24), 1.5,
                                1.5);
            painter.fillPath(grip, Qt::white);
        }
    }
    painter.restore();

    // The outline inside the shape.
    painter.save();
    painter.setOpacity(dragged ? Model::kDraggedOpacity : 1);
    const double line = selected ? 3 : 1;
    painter.setPen(QPen(selected ? StripColors::accentBlue() : StripColors::withAlpha(Qt::white, 0.2), line));
    painter.setBrush(Qt::NoBrush);
    // A pen draws half its width on each side of the path, so the path moves in by that half. For
    // the line of 3 it moves in by 1.5 and the radius drops from 8 to 6.5, which puts the outer
    // edge on the cell's own corner.
    painter.drawRoundedRect(cell.adjusted(line / 2, line / 2, -line / 2, -line / 2), 8 - line / 2, 8 - line / 2);
    painter.restore();
}

void TimelineStripContent::paintEvent(QPaintEvent* event) {
    if (!layout_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setClipRect(event->rect());
    painter.translate(Model::kInset, Model::kVerticalInset);
    // The ruler is painted before the test for cells, so a draft without cuts still shows it.
    paintRuler(painter);
    const TimelineLayout& layout = *layout_;
    if (layout.count() == 0) return;
    const double visibleLeft = event->rect().left() - Model::kInset;
    // QRect::right is one less than the true edge: a rectangle from 0 with width 100 reports 99,
    // hence the added 1.
    const double visibleRight = event->rect().right() + 1 - Model::kInset;
    std::vector<std::size_t> above;
    for (const TimelineLayout::Cell& cell : layout.visibleCells(model_.pinned())) {
        const std::size_t i = cell.index;
        // The dragged cell and the one whose trim is being peeked at are painted last, so that
        // they lie over their neighbours. They also skip the visibility test below, which knows
        // only a cell's resting place.
        const bool lifted = model_.dragIndex() == i || (model_.trimPeek() && model_.trimPeek()->index == i);
        if (lifted) {
            above.push_back(i);
            continue;
        }
        const double left = layout.spacing->origins[i];
        if (left > visibleRight || left + layout.spacing->widths[i] < visibleLeft) continue;
        paintCell(painter, i);
    }
    for (std::size_t i : above) paintCell(painter, i);
    if (const std::optional<double> drop = model_.dropIndicatorX(layout)) {
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(*drop, 0, Model::kDropWidth, Model::kDropHeight), 2, 2);
        painter.fillPath(capsule, StripColors::dropCyan());
    }
}

void TimelineStripContent::contextMenuEvent(QContextMenuEvent* event) {
    const std::optional<std::size_t> index = cellAt(event->pos());
    if (!index) return;
    QMenu menu(this);
    const std::size_t i = *index;
    for (const TimelineStripModel::MenuItem& item : model_.cutMenu(i)) {
        if (item.title.empty()) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(QString::fromStdString(item.title));
        action->setEnabled(item.enabled);
        // The item is captured by copy because the list that cutMenu returned ends with the loop,
        // while the action fires later, when the menu is open.
        connect(action, &QAction::triggered, this, [this, item, i] { model_.runMenuItem(item, i); });
    }
    menu.exec(event->globalPos());
}

bool TimelineStripContent::event(QEvent* event) {
    // The cells are painted and not widgets, so the widget decides by position whether to show the
    // help. Over the ruler or beside the lane an open tip is hidden, and the event counts as
    // handled either way.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (cellAt(help->pos())) QToolTip::showText(help->globalPos(), kCellHelp, this);
        else QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

}  // namespace kelmo
