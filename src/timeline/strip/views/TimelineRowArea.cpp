/*
 * Keeps a column of row widgets matching the draft in the current context. setContext() and both
 * factory setters lead to reconcile(), which reuses rows by id, makes missing ones, stacks them
 * from top to bottom and retires the rest. The rows are children of content_, while rows_ holds
 * plain pointers in display order. A context must carry a draft and a spacing, as reconcile()
 * dereferences both.
 */
#include "timeline/strip/views/TimelineRowArea.h"

#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "timeline/model/TimelineDraft.h"

namespace kelmo {
namespace {

// A row that stands in for a layer while no layer row factory is set.
class BlankRow final : public TimelineRow {
public:
    BlankRow(const Uuid& id, QWidget* parent) : TimelineRow(parent), id_(id) {}
    Uuid rowId() const override { return id_; }
    void refresh(const TimelineRowContext&, std::size_t) override {}

private:
    Uuid id_;
};

// A row whose item is gone: hidden now, deleted once its own event (if any) is over.
void retire(TimelineRow* row) {
    row->hide();
    row->deleteLater();
}

}  // namespace

// The result points into the table, so it lasts only as long as that entry.
const QImage* TimelineRowContext::thumbnail(const Url& source) const {
    if (!thumbnails) return nullptr;
    const auto found = thumbnails->find(source);
    return found == thumbnails->end() ? nullptr : &found->second;
}

const AudioAnalysis* TimelineRowContext::analysis(const Url& source) const {
    if (!analyses) return nullptr;
    const auto found = analyses->find(source);
    return found == analyses->end() ? nullptr : &found->second;
}

TimelineRowArea::TimelineRowArea(QWidget* parent) : QScrollArea(parent), content_(new QWidget) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // With this off, content_ keeps the size that reconcile() gives it. setWidget() below takes
    // ownership of content_.
    setWidgetResizable(false);
    content_->setAutoFillBackground(false);
    setWidget(content_);
    viewport()->setAutoFillBackground(false);
    setAccessibleName(QStringLiteral("Timeline rows"));
}

int TimelineRowArea::rowsExtent(std::size_t layers, std::size_t sounds) {
    return int(layers) * (kLayerRowHeight + kGap) + int(sounds) * (kSoundRowHeight + kGap);
}

// One layer and one sound give 84; two of each would need 168 and are cut to 138.
int TimelineRowArea::shownHeight(std::size_t layers, std::size_t sounds) {
    return std::min(rowsExtent(layers, sounds), kMaximumShown);
}

void TimelineRowArea::setLayerRowFactory(RowFactory factory) {
    layerFactory_ = std::move(factory);
    // Rows made by the old factory are replaced on the next reconcile.
    for (TimelineRow* r : rows_) retire(r);
    rows_.clear();
    if (context_) reconcile();
}

void TimelineRowArea::setSoundRowFactory(RowFactory factory) {
    soundFactory_ = std::move(factory);
    // Layer rows go too, since rows_ does not tell the two kinds apart; reconcile() makes both
    // again.
    for (TimelineRow* r : rows_) retire(r);
    rows_.clear();
    if (context_) reconcile();
}

void TimelineRowArea::setContext(std::shared_ptr<const TimelineRowContext> context) {
    context_ = std::move(context);
    reconcile();
}

TimelineRow* TimelineRowArea::row(const Uuid& id) const {
    for (TimelineRow* r : rows_) {
        if (r->rowId() == id) return r;
    }
    return nullptr;
}

void TimelineRowArea::reconcile() {
    const TimelineDraft& draft = *context_->layout.draft;
    const int width = int(std::ceil(context_->layout.spacing->width));
    std::unordered_map<Uuid, TimelineRow*> old;
    // Rows still in this map after placing have no item left. Layers and sounds share it, so ids
    // must differ across both.
    for (TimelineRow* r : rows_) old.emplace(r->rowId(), r);
    std::vector<TimelineRow*> next;
    int y = 0;
    auto place = [&](const Uuid& id, const RowFactory& factory, int height, std::size_t index) {
        TimelineRow* r = nullptr;
        if (const auto found = old.find(id); found != old.end()) {
            r = found->second;
            old.erase(found);
        } else {
            r = factory ? factory(id, content_) : new BlankRow(id, content_);
            // Reparenting hides a widget, and a child added to a visible parent starts hidden, so
            // show() has to follow.
            r->setParent(content_);
            r->show();
        }
        y += kGap;
        r->setGeometry(0, y, width, height);
        y += height;
        r->refresh(*context_, index);
        next.push_back(r);
    };
    const auto& layers = draft.canvas.layers;
    // Counts down without taking the unsigned index below zero: three layers give 2, 1, 0. With
    // two layers and one sound the rows sit at 4, 42 and 80, and the content ends at 122.
    for (std::size_t i = layers.size(); i-- > 0;) place(layers[i].id, layerFactory_, kLayerRowHeight, i);
    for (std::size_t i = 0; i < draft.sounds.size(); ++i) place(draft.sounds[i].id, soundFactory_, kSoundRowHeight, i);
    for (auto& [id, r] : old) retire(r);
    rows_ = std::move(next);
    content_->resize(width, y);
    setFixedHeight(shownHeight(layers.size(), draft.sounds.size()));
}

void TimelineRowArea::scrollToRow(const Uuid& id) {
    if (TimelineRow* r = row(id)) {
        // The gap above counts as part of the row. With four layers the last row ends at 152, so
        // in a 138-point view the bar moves from 0 to 14.
        const int top = r->y() - kGap;
        const int bottom = r->y() + r->height();
        QScrollBar* bar = verticalScrollBar();
        const int view = viewport()->height();
        if (top < bar->value()) bar->setValue(top);
        else if (bottom > bar->value() + view) bar->setValue(bottom - view);
    }
}

}  // namespace kelmo
