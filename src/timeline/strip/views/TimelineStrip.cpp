/*
 * Feeds a model with what the editor sets and lays out the scrolled content from it. Changes to
 * the draft, thumbnails, zoom or player end in rebuild, which sizes the content, computes a layout
 * and hands it on; changes that concern only the rows end in refreshRows, which renews their
 * shared context. Scrolling comes back through takeVisibleRect, which rebuilds only when the
 * window or the spacing differs. The rows and the playhead both read the last layout, so until
 * rebuild has made one the rows are left alone and the playhead stays hidden.
 */
#include "timeline/strip/views/TimelineStrip.h"

#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "platform/dispatch/QueueExecutor.h"
#include "timeline/strip/views/TimelinePlayheadOverlay.h"
#include "timeline/strip/views/TimelineSoundRow.h"
#include "timeline/strip/views/TimelineStripAccessibility.h"
#include "timeline/strip/views/TimelineStripContent.h"

namespace kelmo {

using Model = TimelineStripModel;

// Members are initialised in the order the header declares them, so the pool exists before the
// artwork that runs on it, and the model and the artwork before the content that refers to them.
TimelineStrip::TimelineStrip(MainExecutor& main, QWidget* parent)
    : QScrollArea(parent),
      // The factory first, so the content's interface is ours from its first question.
      work_((installTimelineStripAccessibility(), QueueExecutor::concurrent("Kelmo.artwork", TimelineArtwork::kSlots))),
      artwork_(std::make_unique<TimelineArtwork>(main, *work_)),
      content_(new TimelineStripContent(model_, *artwork_)),
      rows_(new TimelineRowArea(content_)),
      playhead_(new TimelinePlayheadOverlay(content_)) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    horizontalScrollBar()->setFixedHeight(kScrollBarHeight);
    horizontalScrollBar()->setStyleSheet(
        "QScrollBar:horizontal { background: transparent; height: 8px; margin: 0; }"
        "QScrollBar::handle:horizontal { background: rgba(255,255,255,0.28); border-radius: 3px; min-width: 24px; margin: 1px 0; }"
        "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }"
        "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: transparent; }");
    viewport()->setAutoFillBackground(false);
    setWidget(content_);
    rows_->setSoundRowFactory([](const Uuid& id, QWidget* parent) -> TimelineRow* { return new TimelineSoundRow(id, parent); });
    content_->onGesture = [this] { placePlayhead(); };
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { takeVisibleRect(); });
    // Even with nothing from the editor yet, this installs the strip's own scrollTo and its
    // peekChanged wrapper, so the model can scroll the view from the start.
    setCallbacks({});
    setFixedHeight(int(model_.stripHeight()));
    setAccessibleName("Timeline strip");
}

// The content is deleted by hand because the base class would delete it only after the members are
// gone, and it refers to the model and the artwork. The rows and the playhead are its children and
// go with it.
TimelineStrip::~TimelineStrip() {
    // The cells cancel their loads before the cache goes.
    delete takeWidget();
}

double TimelineStrip::offeredWidth() const { return viewport()->width(); }

void TimelineStrip::setDraft(std::shared_ptr<const TimelineDraft> draft) {
    model_.setDraft(std::move(draft));
    rebuild();
}

void TimelineStrip::setThumbnails(std::unordered_map<Url, QImage> thumbnails) {
    thumbnails_ = std::move(thumbnails);
    // The content receives the address of the member map, which stays the same when a later call
    // replaces what the map holds.
    content_->setThumbnails(&thumbnails_);
    rebuild();
}

void TimelineStrip::setLibrary(std::shared_ptr<const Engine::CubeLibrary> library) {
    content_->setLibrary(std::move(library));
}

void TimelineStrip::setZoom(double zoom) {
    const double clamped = std::clamp(zoom, 1.0, 16.0);
    // The editor hands the zoom on every refresh, playback's time changes included.
    if (clamped == model_.zoom()) return;
    model_.setZoom(clamped);
    rebuild();
}

void TimelineStrip::setPlayer(StripPlayhead* player) {
    model_.setPlayer(player);
    // The result can be ignored here because the rebuild repaints the content in any case.
    if (player) model_.playheadMoved(player->time());
    rebuild();
}

void TimelineStrip::setAnalyses(std::unordered_map<Url, AudioAnalysis> analyses) {
    analyses_ = std::move(analyses);
    refreshRows();
}

void TimelineStrip::setSelection(std::optional<Uuid> layer, std::optional<Uuid> sound) {
    const bool layerChanged = layer != model_.selectedLayer();
    const bool soundChanged = sound != model_.selectedSound();
    if (!layerChanged && !soundChanged) return;
    model_.setSelectedLayer(layer);
    model_.setSelectedSound(sound);
    refreshRows();
    content_->update();
    // The row list shows the newly selected row.
    if (layerChanged && layer) rows_->scrollToRow(*layer);
    if (soundChanged && sound) rows_->scrollToRow(*sound);
}

void TimelineStrip::setCallbacks(TimelineStripCallbacks callbacks) {
    // This copy keeps the editor's callbacks unwrapped. The row context reads layerChange and
    // soundChange from it at the moment of the call, so rows made earlier also reach the latest
    // callbacks.
    callbacks_ = callbacks;
    auto peek = callbacks.peekChanged;
    callbacks.peekChanged = [this, peek](const std::optional<TimelinePeek>& p) {
        if (peek) peek(p);
        placePlayhead();
    };
    callbacks.scrollTo = [this](double x) { scrollTo(x); };
    model_.setCallbacks(std::move(callbacks));
}

void TimelineStrip::setLayerRowFactory(TimelineRowArea::RowFactory factory) {
    rows_->setLayerRowFactory(std::move(factory));
    refreshRows();
}

void TimelineStrip::scrollTo(double x) {
    horizontalScrollBar()->setValue(int(std::lround(x)));
}

void TimelineStrip::takeVisibleRect() {
    const QRect visible(horizontalScrollBar()->value(), 0, viewport()->width(), viewport()->height());
    model_.setVisibleRect({double(visible.x()), double(visible.y()), double(visible.width()), double(visible.height())});
    // While rebuild runs, its own resizing and scrolling land here. Recording the rectangle is
    // then enough, because rebuild computes its final layout afterwards.
    if (!layout_ || rebuilding_) return;
    const TimelineLayout next = model_.layout(offeredWidth());
    if (next.window != layout_->window || next.spacing != layout_->spacing) rebuild();
}

// Makes a new context on each call. Its maps are pointers to this strip's members, while the
// layout and the selection are copies, so a change to either of those needs another call.
void TimelineStrip::refreshRows() {
    if (!layout_) return;
    auto context = std::make_shared<TimelineRowContext>();
    context->layout = *layout_;
    context->selectedLayer = model_.selectedLayer();
    context->selectedSound = model_.selectedSound();
    context->player = model_.player();
    context->thumbnails = &thumbnails_;
    context->analyses = &analyses_;
    context->selectLayer = [this](const Uuid& id) { model_.selectLayer(id); };
    context->selectSound = [this](const Uuid& id) { model_.selectSound(id); };
    context->seek = [this](double t) {
        // The player is looked up at the time of the seek, so a row follows a replaced player and
        // does nothing when there is none.
        if (model_.player()) model_.player()->seek(t);
    };
    context->layerChange = [this](const VideoLayer& layer) {
        if (callbacks_.layerChange) callbacks_.layerChange(layer);
    };
    context->soundChange = [this](const TimelineSound& sound) {
        if (callbacks_.soundChange) callbacks_.soundChange(sound);
    };
    rows_->setContext(context);
    const bool anyRows = model_.rowsExtent() > 0;
    rows_->setVisible(anyRows);
    // The rows lie directly under the lanes, and the width is rounded up so that a spacing of
    // 640.2 gives 641 and the last fraction is not cut off.
    rows_->setGeometry(int(Model::kInset), int(Model::kVerticalInset + Model::kLanesHeight),
                       int(std::ceil(layout_->spacing->width)), model_.shownRows());
}

void TimelineStrip::placePlayhead() {
    const bool shown = model_.playheadVisible() && layout_;
    playhead_->setVisible(shown);
    if (!shown) return;
    const double time = model_.player() ? model_.player()->time() : 0;
    playhead_->place(Model::kInset + layout_->xPosition(time), int(Model::kVerticalInset), int(model_.playheadHeight()));
    // The rows are a sibling widget, so the overlay has to be raised to stay above them.
    playhead_->raise();
}

// Computes the layout twice: first to size the content and centre the playhead, then again for
// wherever the scroll bar ended up. The flag stops the resize and scroll events caused on the way
// from starting a second pass.
void TimelineStrip::rebuild() {
    if (rebuilding_) return;
    rebuilding_ = true;
    setFixedHeight(int(model_.stripHeight()));
    TimelineLayout layout = model_.layout(offeredWidth());
    // The first pass has no earlier width to compare with, so it does not count as a change and
    // the view is not centred.
    const bool widthChanged = spacingWidth_ && *spacingWidth_ != layout.spacing->width;
    spacingWidth_ = layout.spacing->width;
    const int contentWidth = Model::contentWidth(*layout.spacing);
    // The scroll bar takes its 8 points from the strip's height, so a strip of 200 leaves 192 for
    // the content.
    const int contentHeight = int(model_.stripHeight()) - kScrollBarHeight;
    if (content_->size() != QSize(contentWidth, contentHeight)) content_->resize(contentWidth, contentHeight);
    if (widthChanged) {
        layout_ = layout;
        model_.centrePlayhead(layout);
    }
    // Scrolling may have moved the window: take the visible part again.
    const QRect visible(horizontalScrollBar()->value(), 0, viewport()->width(), viewport()->height());
    model_.setVisibleRect({double(visible.x()), 0, double(visible.width()), double(visible.height())});
    layout = model_.layout(offeredWidth());
    layout_ = layout;
    content_->setLayout(layout);
    refreshRows();
    placePlayhead();
    rebuilding_ = false;
}

void TimelineStrip::playerTimeChanged(double time) {
    // The content is repainted only when the model reports a change; otherwise just the overlay
    // moves.
    if (model_.playheadMoved(time)) content_->update();
    placePlayhead();
    if (layout_) model_.followPlayhead(time, *layout_);
}

void TimelineStrip::resizeEvent(QResizeEvent* event) {
    // The base class handles the new size first, since the rebuild reads the viewport's width and
    // the scroll position.
    QScrollArea::resizeEvent(event);
    rebuild();
}

void TimelineStrip::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    // The player may have moved since the model last heard of it, so its time is taken before the
    // layout is drawn.
    if (model_.player()) model_.playheadMoved(model_.player()->time());
    rebuild();
    // Once when first shown, the row list shows the selected row.
    if (model_.selectedLayer()) rows_->scrollToRow(*model_.selectedLayer());
    if (model_.selectedSound()) rows_->scrollToRow(*model_.selectedSound());
}

}  // namespace kelmo
