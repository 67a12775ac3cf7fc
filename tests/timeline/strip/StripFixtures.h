#pragma once
// Drafts and layouts for the strip tests: cuts over made-up clips, a layout for a
// given strip width and window, and a player that records what the strip asks of it.
#include <memory>
#include <string>
#include <vector>

#include "timeline/model/TimelineDraft.h"
#include "timeline/strip/StripPlayhead.h"
#include "timeline/strip/TimelineLayout.h"

namespace kelmo::test {

inline Url stripClip(const std::string& name) { return Url::fromFilePath("/clips/" + name); }

inline TimelineMedia stripMedia(const std::string& name, double duration, double fps = 25, bool hasAudio = true) {
    TimelineMedia m;
    m.frame.url = stripClip(name);
    m.duration = duration;
    m.frameDuration = std::min(1.0 / fps, duration);
    m.size = {1920, 1080};
    m.hasAudio = hasAudio;
    return m;
}

// One clip per length, each cut showing the whole clip from `in` on.
inline std::shared_ptr<TimelineDraft> stripDraft(const std::vector<double>& lengths, double fps = 25) {
    auto draft = std::make_shared<TimelineDraft>();
    std::vector<TimelineCut> cuts;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        const std::string name = "clip" + std::to_string(i) + ".mov";
        draft->addMedia(stripMedia(name, lengths[i] + 10, fps));
        TimelineCut cut;
        cut.source = stripClip(name);
        cut.start = 1;
        cut.end = 1 + lengths[i];
        cuts.push_back(cut);
    }
    draft->cuts = PersistentVector<TimelineCut>(cuts);
    draft->reindex();
    return draft;
}

inline TimelineLayout stripLayout(std::shared_ptr<const TimelineDraft> draft, double available,
                                  std::optional<TimelineWindow> window = std::nullopt) {
    TimelineLayout layout;
    layout.draft = draft;
    layout.spacing = TimelineSpacing::make(*draft, available);
    layout.window = window.value_or(TimelineWindow{0, layout.spacing->width});
    return layout;
}

struct FakePlayer : StripPlayhead {
    double now = 0;
    bool isPlaying = false;
    std::vector<std::string> calls;  // "seek 1.5", "scrub 2", "stop", "still"

    double time() const override { return now; }
    bool playing() const override { return isPlaying; }
    void seek(double t) override {
        now = t;
        calls.push_back("seek " + format(t));
    }
    void scrub(double t) override {
        now = t;
        calls.push_back("scrub " + format(t));
    }
    void stopPlayback() override {
        isPlaying = false;
        calls.push_back("stop");
    }
    void refreshStill() override { calls.push_back("still"); }

    static std::string format(double t) {
        char text[32];
        std::snprintf(text, sizeof text, "%.4g", t);
        return text;
    }
};

}  // namespace kelmo::test
