/*
 * Checks that a timeline read back from a project file mixes to the expected samples, and that a
 * faulty one is refused with a fixed sentence. SetUp builds a document of two cuts and one voice
 * sound. The mix test sends it through saved() and SavedTimeline::open to programMixdown, while
 * the refusal and cancel tests open the document straight from memory.
 */
#include "timeline/player/SavedTimeline.h"

#include "platform/core/Problem.h"
#include "projects/Projects.h"
#include "support/SyntheticSound.h"
#include "timeline/player/PlayerFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace kelmo {
namespace {

class SavedTimelineTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::ClipOptions o = test::numberedClip(50, 25);  // 2 s with a 440 Hz tone at 0.25
        o.audioTracks = 1;
        clip = test::writeClip(folder, "Walk.mov", o);
        test::writeSound(folder.pathOf("Voice.wav"), test::SoundFormat::wavFloat,
                         {{std::vector<float>(2 * 48000, 0.2f), 2}});
        Frame item;
        item.url = clip;
        document.items = ShotList(std::vector<Frame>{item});
        TimelineCut first, second;
        first.source = second.source = clip;
        first.end = 1;
        second.start = 1;
        second.end = 2;
        second.muted = true;
        document.timeline = std::vector<TimelineCut>{first, second};
        TimelineSound voice;
        voice.source = Url::fromFilePath(folder.pathOf("Voice.wav"));
        // Placed at 0.5 with one second of source, the voice is heard from 0.5 to 1.5 and so spans
        // the join of the cuts at 1.
        voice.offset = 0.5;
        voice.end = 1;
        voice.role = TimelineRole::voice;
        // Volume 0.5 turns the file's 0.2 into 0.1, which on top of the 0.25 tone gives a peak of
        // 0.35.
        voice.level.volume = 0.5;
        document.audioMix = TimelineMix{{}, {voice}, 1};
    }
    // The document as a saved project reads it back.
    Session saved() const {
        const Url project = Url::fromFilePath(folder.pathOf("Walk.kelmo"));
        writeSavedShoot(savedShootVersion(document), project, false, std::nullopt);
        return readSavedShoot(project, {}).shoot;
    }
    test::ScratchFolder folder;
    Url clip;
    Session document;
};

float peak(const std::vector<float>& s, double from, double to) {
    float m = 0;
    // The frame index is cut to a whole number before doubling, so a range starts on a left
    // sample, and both channels count.
    for (auto i = std::size_t(from * 48000) * 2; i < std::size_t(to * 48000) * 2; ++i) m = std::max(m, std::abs(s[i]));
    return m;
}

TEST_F(SavedTimelineTest, AProjectsTimelineMixesItsCutsAndSoundsFromZeroToItsEnd) {
    const SavedTimeline timeline = SavedTimeline::open(saved());
    ASSERT_EQ(timeline.program.shots.size(), 2u);
    const std::vector<float> mix = programMixdown(timeline.program);
    ASSERT_EQ(mix.size(), std::size_t(2 * 96000));
    EXPECT_NEAR(peak(mix, 0.05, 0.45), 0.25, 0.01);  // the first cut's tone
    EXPECT_NEAR(peak(mix, 0.55, 0.95), 0.35, 0.01);  // with the voice at half volume
    // The muted cut leaves the voice alone, steady at 0.1.
    EXPECT_NEAR(peak(mix, 1.05, 1.45), 0.1, 1e-6);
    // peak drops the sign and reports just the largest sample, so one raw sample at 60000 / 48000
    // = 1.25 s is checked too.
    EXPECT_NEAR(mix[2 * 60000], 0.1, 1e-6);
    EXPECT_EQ(peak(mix, 1.51, 2), 0.0f);  // nothing after the voice
}

TEST_F(SavedTimelineTest, WhatTheEditorWouldRefuseIsRefusedWithItsSentence) {
    struct Case {
        const char* what;
        std::function<void(Session&)> change;
        std::string sentence;
    };
    // A missing and an empty timeline share one sentence. In the last case the list of levels has
    // the right length, two, but its second volume of 0.5 disagrees with that cut's own level.
    const std::vector<Case> cases = {
        {"no timeline", [](Session& d) { d.timeline.reset(); }, "Add a clip to preview the timeline."},
        {"no cuts", [](Session& d) { d.timeline->clear(); }, "Add a clip to preview the timeline."},
        {"a cut past its clip", [](Session& d) { (*d.timeline)[1].end = 2.5; },
         "A cut falls outside the available footage. Check the original clip and its trim."},
        {"levels that differ from the cuts'", [](Session& d) { d.audioMix->levels = {TimelineLevel{}, {0.5, 0, 0}}; },
         "Check the saved audio levels and timing."},
    };
    for (const Case& c : cases) {
        Session changed = document;
        c.change(changed);
        // Stays empty when nothing is thrown, which fails the comparison below as well.
        std::optional<std::string> got;
        try {
            SavedTimeline::open(changed);
        } catch (const Problem& p) {
            got = p.what();
        }
        EXPECT_EQ(got, c.sentence) << c.what;
    }
}

TEST_F(SavedTimelineTest, ACancelledMixdownStops) {
    const SavedTimeline timeline = SavedTimeline::open(document);
    CancellationToken cancel;
    // Cancelled before the mixdown starts, so the outcome does not depend on timing.
    cancel.cancel();
    EXPECT_THROW(programMixdown(timeline.program, cancel), Cancelled);
}

}  // namespace
}  // namespace kelmo
