#pragma once
// The editor's preview face over the timeline player: the controller asks through
// TimelinePreview, the window shows the player's picture and listens to its signals.
#include "timeline/editor/TimelineEditorPorts.h"
#include "timeline/player/views/TimelinePlayer.h"

namespace kelmo {

class PlayerPreview final : public TimelinePreview {
public:
    explicit PlayerPreview(TimelinePlayer& player) : player_(player) {}

    double time() const override { return player_.time(); }
    bool playing() const override { return player_.playing(); }
    std::optional<std::string> issue() const override { return player_.issue(); }
    void seek(double time) override { player_.seek(time); }
    void togglePlayback() override { player_.togglePlayback(); }
    void stopPlayback() override { player_.stopPlayback(); }
    void refreshStill() override { player_.refreshStill(); }
    void unload() override { player_.unload(); }
    void prepare(const TimelineProgramRequest& request) override {
        player_.load(request.frames, request.muted, request.mix, request.plan, request.library, request.time);
    }
    void setPlan(const std::optional<TimelinePlan>& plan) override { player_.setPlan(plan); }
    void updateMix(const TimelineMix& mix) override { player_.updateMix(mix); }

    TimelinePlayer& player() const { return player_; }

private:
    TimelinePlayer& player_;
};

}  // namespace kelmo
