#pragma once
// The rows under the cut lane: a vertical scroll area as wide as the cells, holding
// one row per video layer (the top-most layer first) and then one per sound in the
// draft's order. Layer rows are 34 points high and sound rows 42, each with a 4-point
// gap above it; the shown height stops growing at 138 points and the rest scrolls.
// Rows are kept by their item's id, so an edit keeps a row's own state.
#include <QScrollArea>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "timeline/strip/views/TimelineRow.h"

namespace kelmo {

class TimelineRowArea : public QScrollArea {
    Q_OBJECT

public:
    static constexpr int kGap = 4;
    static constexpr int kLayerRowHeight = 34;
    static constexpr int kSoundRowHeight = 42;
    static constexpr int kMaximumShown = 138;

    // Makes the row of a layer; rows are reparented into the area.
    using RowFactory = std::function<TimelineRow*(const Uuid& id, QWidget* parent)>;

    explicit TimelineRowArea(QWidget* parent = nullptr);

    // 38 points per layer and 46 per sound.
    static int rowsExtent(std::size_t layers, std::size_t sounds);
    static int shownHeight(std::size_t layers, std::size_t sounds);

    void setLayerRowFactory(RowFactory factory);
    void setSoundRowFactory(RowFactory factory);

    // Brings the rows in line with the context's draft and hands every row the context.
    void setContext(std::shared_ptr<const TimelineRowContext> context);
    const std::shared_ptr<const TimelineRowContext>& context() const { return context_; }

    // The row of a layer or sound, or null.
    TimelineRow* row(const Uuid& id) const;
    // The rows from top to bottom.
    const std::vector<TimelineRow*>& rows() const { return rows_; }
    // Scrolls the least distance that shows the row of `id`, if there is one.
    void scrollToRow(const Uuid& id);

private:
    void reconcile();

    QWidget* content_;
    RowFactory layerFactory_;
    RowFactory soundFactory_;
    std::shared_ptr<const TimelineRowContext> context_;
    std::vector<TimelineRow*> rows_;
};

}  // namespace kelmo
