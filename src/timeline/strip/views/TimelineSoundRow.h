#pragma once
// The lane of one sound under the cut lane: the sound as a clip at its place on the
// timeline with its waveform and label, trim handles when selected, and the off-
// timeline form with its "Move to start" button when the sound lies past the end.
// Presses select, drags move and trim (TimelineSoundLane); the edited sound goes to
// the context's soundChange once, on release.
#include <QPixmap>
#include <QString>

#include <memory>
#include <optional>

#include "timeline/strip/TimelineSoundLane.h"
#include "timeline/strip/views/TimelineRow.h"

class QContextMenuEvent;
class QPaintEvent;
class QMouseEvent;

namespace kelmo {

class LensButton;
class TimelinePointer;

class TimelineSoundRow final : public TimelineRow {
public:
    static constexpr int kHeight = 42;
    static inline const char* const kHelp = "Click to select and seek. Drag to move, or drag a selected edge to trim.";

    TimelineSoundRow(const Uuid& id, QWidget* parent = nullptr);

    Uuid rowId() const override { return id_; }
    void refresh(const TimelineRowContext& context, std::size_t index) override;

    const TimelineSound& sound() const { return sound_; }
    const TimelineSoundLane& lane() const { return lane_; }
    bool selected() const { return selected_; }
    // Whether the sound shows in the off-timeline form.
    bool offTimeline() const;

    // The menu's and the accessibility actions.
    void toggleMute();
    void moveToStart();
    void activate();  // select and seek to the sound's start

    // Accessibility texts.
    QString accessibleLabel() const;
    QString accessibleValue() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void select();
    void paintClip(class QPainter& painter, const TimelineSound& shown, double left, double width);

    Uuid id_;
    TimelineSound sound_;
    const AudioAnalysis* analysis_ = nullptr;  // the strip's, valid until the next refresh
    std::optional<TimelineLayout> layout_;
    bool selected_ = false;
    std::function<void(const Uuid&)> onSelect_;
    std::function<void(double)> onSeek_;
    std::function<void(const TimelineSound&)> onEdit_;
    TimelineSoundLane lane_;
    // The wave as last drawn, kept while what it shows is equal: the sound, the length
    // inside the timeline, the spacing (by identity), the window and the analysis's
    // duration, peaks and hits.
    struct WaveKey {
        TimelineSound sound;
        double length = 0;
        const TimelineSpacing* spacing = nullptr;
        TimelineWindow window;
        std::optional<AudioAnalysis> analysis;  // without its tempo
        qreal ratio = 1;
    };
    std::optional<WaveKey> waveKey_;
    QPixmap wave_;
    double waveLeft_ = 0;
    TimelinePointer* pointer_;
    LensButton* moveButton_;
};

}  // namespace kelmo
