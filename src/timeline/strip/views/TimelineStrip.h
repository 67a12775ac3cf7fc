#pragma once
// The strip at the bottom of the timeline editor: a horizontally scrolling picture of
// the timeline with the ruler, the cut lane, the rows of the video layers and sounds,
// and the playhead. It owns no timeline data: the editor hands it its draft, its
// player (through StripPlayhead), the selection and the callbacks through which every
// edit goes back, and hands it a new draft after each edit.
//
// Only the playhead overlay follows the player's time (playerTimeChanged); the cells
// learn the cut under the playhead only when it changes, so playback never rebuilds
// the strip. The visible rectangle is taken on every scroll and resize; the cells,
// the ruler and the rows are rebuilt only when the window (128-point blocks), the
// spacing or the inputs change.
#include <QImage>
#include <QScrollArea>

#include <memory>
#include <optional>
#include <unordered_map>

#include "engine/develop/Looks.h"
#include "platform/dispatch/Executor.h"
#include "timeline/model/AudioAnalysis.h"
#include "timeline/strip/TimelineArtwork.h"
#include "timeline/strip/TimelineStripModel.h"
#include "timeline/strip/views/TimelineRowArea.h"

namespace kelmo {

class QueueExecutor;
class TimelinePlayheadOverlay;
class TimelineStripContent;

class TimelineStrip final : public QScrollArea {
    Q_OBJECT

public:
    static constexpr int kScrollBarHeight = 8;

    // `main` runs the artwork's waits; the posters and peaks are made on the shared pool.
    explicit TimelineStrip(MainExecutor& main, QWidget* parent = nullptr);
    ~TimelineStrip() override;

    // What the editor hands the strip; each call rebuilds what depends on it, the zoom
    // and the selection only when they differ from what the strip shows.
    void setDraft(std::shared_ptr<const TimelineDraft> draft);
    void setThumbnails(std::unordered_map<Url, QImage> thumbnails);
    void setLibrary(std::shared_ptr<const Engine::CubeLibrary> library);
    void setZoom(double zoom);
    void setPlayer(StripPlayhead* player);
    void setAnalyses(std::unordered_map<Url, AudioAnalysis> analyses);
    void setSelection(std::optional<Uuid> layer, std::optional<Uuid> sound);
    // The strip sets `scrollTo` itself.
    void setCallbacks(TimelineStripCallbacks callbacks);
    // Makes the row of each video layer.
    void setLayerRowFactory(TimelineRowArea::RowFactory factory);

    // The player's time moved: the playhead follows and, when needed, the view scrolls.
    void playerTimeChanged(double time);

    TimelineStripModel& model() { return model_; }
    TimelineArtwork& artwork() { return *artwork_; }
    TimelineStripContent* content() const { return content_; }
    TimelineRowArea* rowArea() const { return rows_; }
    TimelinePlayheadOverlay* playhead() const { return playhead_; }
    // The layout of the last pass.
    const std::optional<TimelineLayout>& currentLayout() const { return layout_; }
    // The width offered for the content (the viewport's).
    double offeredWidth() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void takeVisibleRect();
    void refreshRows();
    void placePlayhead();
    void scrollTo(double x);

    TimelineStripModel model_;
    TimelineStripCallbacks callbacks_;
    std::shared_ptr<QueueExecutor> work_;
    std::unique_ptr<TimelineArtwork> artwork_;
    std::unordered_map<Url, QImage> thumbnails_;
    std::unordered_map<Url, AudioAnalysis> analyses_;
    TimelineStripContent* content_;
    TimelineRowArea* rows_;
    TimelinePlayheadOverlay* playhead_;
    std::optional<TimelineLayout> layout_;
    std::optional<double> spacingWidth_;
    bool rebuilding_ = false;
};

}  // namespace kelmo
