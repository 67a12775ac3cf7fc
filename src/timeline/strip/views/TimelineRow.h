#pragma once
// What the rows under the cut lane share: one row per video layer (made by the layer
// row factory) and one per sound. The strip rebuilds the context on every update;
// each row reads its own layer or sound from the context's draft by its index and
// keeps its gesture state across updates (a row is identified by its item's id).
#include <QImage>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <optional>
#include <unordered_map>

#include "platform/core/Url.h"
#include "records/Uuid.h"
#include "timeline/model/AudioAnalysis.h"
#include "timeline/model/TimelineCanvas.h"
#include "timeline/model/TimelineSound.h"
#include "timeline/strip/StripPlayhead.h"
#include "timeline/strip/TimelineLayout.h"

namespace kelmo {

struct TimelineRowContext {
    TimelineLayout layout;
    std::optional<Uuid> selectedLayer;
    std::optional<Uuid> selectedSound;
    StripPlayhead* player = nullptr;  // never null while rows are shown
    const std::unordered_map<Url, QImage>* thumbnails = nullptr;
    const std::unordered_map<Url, AudioAnalysis>* analyses = nullptr;

    std::function<void(const Uuid&)> selectLayer;   // stops playback, clears the sound selection
    std::function<void(const Uuid&)> selectSound;   // stops playback, clears the layer selection
    std::function<void(double)> seek;
    std::function<void(const VideoLayer&)> layerChange;
    std::function<void(const TimelineSound&)> soundChange;

    // The entry for a source in the two tables, or none.
    const QImage* thumbnail(const Url& source) const;
    const AudioAnalysis* analysis(const Url& source) const;
};

class TimelineRow : public QWidget {
public:
    using QWidget::QWidget;
    // The layer's or sound's id.
    virtual Uuid rowId() const = 0;
    // Takes the new geometry, selection and values; `index` is the item's place in
    // canvas.layers (layer rows) or in sounds (sound rows) of the context's draft.
    virtual void refresh(const TimelineRowContext& context, std::size_t index) = 0;
};

}  // namespace kelmo
