#pragma once
// The scrolled content of the strip: it paints the ruler, the cut cells inside the
// window (posters, waveform, title, outline, trim handles, keyframe markers) and the
// drop line of a reorder drag, and hands the pointer gestures over the ruler and the
// cut lane to the strip model. It keeps the artwork of the cells in the window and
// cancels the loads of cells that leave it.
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/develop/Looks.h"
#include "timeline/strip/TimelineArtwork.h"
#include "timeline/strip/TimelineStripModel.h"

namespace kelmo {

class TimelinePointer;

class TimelineStripContent final : public QWidget {
    Q_OBJECT

public:
    static inline const char* const kCellHelp = "Click to seek, drag to reorder. Drag a blue edge to trim.";

    TimelineStripContent(TimelineStripModel& model, TimelineArtwork& artwork, QWidget* parent = nullptr);
    ~TimelineStripContent() override;

    // The geometry of this pass; starts and cancels artwork loads for the cells.
    void setLayout(const TimelineLayout& layout);
    const std::optional<TimelineLayout>& layout() const { return layout_; }
    void setThumbnails(const std::unordered_map<Url, QImage>* thumbnails) { thumbnails_ = thumbnails; }
    void setLibrary(std::shared_ptr<const Engine::CubeLibrary> library) { library_ = std::move(library); }

    TimelinePointer* pointer() const { return pointer_; }
    TimelineStripModel& model() const { return model_; }
    // After a gesture: the strip shows or hides its playhead.
    std::function<void()> onGesture;

    // The lane's cell under a content point, if any.
    std::optional<std::size_t> cellAt(QPointF point) const;
    // The rectangle of cut i's cell in content coordinates.
    QRectF cellRect(std::size_t index) const;

    // What the cell of a cut has loaded so far (for tests and tools).
    struct CellState {
        Uuid cut;
        double start = 0, end = 0;
        int count = 0;
        std::vector<QImage> images;  // by poster index; null where none yet
        std::vector<float> peaks;
        bool postersFailed = false, peaksFailed = false;
        TimelineArtwork::Load posterLoad, peakLoad;
    };
    const CellState* cellState(const Uuid& cut) const;
    // Starts the loads of cells whose last load came back empty (a clip that was
    // missing may be back).
    void retryFailed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

private:
    void syncCells();
    void startLoads(CellState& state, const TimelineCut& cut, const TimelineMedia* media, bool posters, bool peaks);
    void paintRuler(class QPainter& painter);
    void paintCell(class QPainter& painter, std::size_t index);

    TimelineStripModel& model_;
    TimelineArtwork& artwork_;
    std::optional<TimelineLayout> layout_;
    const std::unordered_map<Url, QImage>* thumbnails_ = nullptr;
    std::shared_ptr<const Engine::CubeLibrary> library_;
    TimelinePointer* pointer_;
    std::unordered_map<Uuid, CellState> cells_;
    QTimer retry_;
    // The ruler drawn once per spacing and window.
    std::optional<TimelineLayout> rulerLayout_;
    QPixmap ruler_;
};

}  // namespace kelmo
