#pragma once
// The live preview of the timeline editor: the main-thread face of TimelinePlayback,
// whose published values are this object's signals. A 60 Hz QTimer calls tick while
// it plays. The editor window creates one per opening of the editor, loads it whenever
// the cuts change, gives it every new mix (updateMix) and render plan (setPlan),
// drives it from the transport (togglePlayback) and the strip (seek, scrub), and
// unloads it when the window goes.
#include "timeline/player/LayerSamples.h"
#include "timeline/player/TimelinePlayback.h"

#include <QImage>
#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kelmo {

class TimelinePlayer : public QObject {
    Q_OBJECT

public:
    using Options = TimelinePlayback::Options;
    static constexpr int kTickMilliseconds = 16;  // about 60 ticks a second

    // Results come back through `main` (the application's main executor), which must
    // outlive the player.
    explicit TimelinePlayer(MainExecutor& main, QObject* parent = nullptr);
    TimelinePlayer(MainExecutor& main, Options options, QObject* parent = nullptr);
    ~TimelinePlayer() override;

    // ---- Published values (each with its signal) ------------------------------------
    const std::optional<pixel::Bitmap>& image() const { return playback_.image(); }
    // The same picture as a QImage (premultiplied RGBA8, copied); null without one.
    QImage picture() const;
    double time() const { return playback_.time(); }
    bool playing() const { return playback_.playing(); }
    const std::optional<std::string>& issue() const { return playback_.issue(); }

    double duration() const { return playback_.duration(); }
    bool scrubbing() const { return playback_.scrubbing(); }

    // ---- Operations ------------------------------------------------------------
    void load(std::vector<Frame> frames, std::vector<bool> mutes, TimelineMix mix, std::optional<TimelinePlan> plan,
              std::shared_ptr<const Engine::CubeLibrary> library, double time);
    void unload();
    void updateMix(const TimelineMix& mix);
    void setPlan(std::optional<TimelinePlan> plan);
    void seek(double seconds);
    void scrub(double seconds);
    void togglePlayback();
    void stopPlayback();
    void refreshStill();
    // One display tick; the timer calls it while playing.
    void tick();

    // The size of the composed picture at a long edge, and the layer frames needed at
    // a time (see LayerSamples.h).
    static MediaSize canvasSize(const TimelinePlan& plan, int edge, MediaSize fallback) {
        return kelmo::canvasSize(plan, edge, fallback);
    }
    static std::unordered_map<LayerSample, int> planLayerSamples(const TimelinePlan& plan, int edge, double time) {
        return kelmo::planLayerSamples(plan, edge, time);
    }

    TimelinePlayback& playback() { return playback_; }

signals:
    void imageChanged();
    void timeChanged(double seconds);
    void playingChanged(bool playing);
    void issueChanged();

private:
    void published(TimelinePlayback::Property property);

    TimelinePlayback playback_;
    QTimer timer_;
};

}  // namespace kelmo
