/*
 * Checks how opening turns the host's session into a draft, or into an alert without one. Tests
 * fill the fake host and media first; make() then builds the editor and opens it, while
 * make(false) leaves prepareDraft to the test. A saved timeline is taken as it stands. Otherwise
 * the cuts come from the project's clips, narrowed by the marked shots while choosing. A draft
 * with cuts is passed to the player, whose prepared list records each request.
 */
#include <gtest/gtest.h>

#include "timeline/editor/TimelineEditorFixtures.h"

namespace kelmo {
namespace {

using test::Editor;
using test::clipUrl;
using test::cutOf;

// Keeps the order and any repeats, so comparing two lists also checks the order of the cuts.
std::vector<Url> sources(const TimelineDraft& draft) {
    std::vector<Url> urls;
    for (const TimelineCut& cut : draft.cuts) urls.push_back(cut.source);
    return urls;
}

TEST(TimelineStudioOpening, ASavedTimelineOpensUnchangedEvenWhileChoosing) {
    Editor f;
    f.addClip("a.mov", 10);
    f.addClip("b.mov", 8);
    f.addClip("c.mov", 6);
    // The order differs from the project's and b.mov is left out. As b.mov is also the marked
    // shot, any influence of the marks would show.
    const std::vector<TimelineCut> saved = {cutOf("c.mov", 1, 2), cutOf("a.mov", 0, 3)};
    f.host.session.timeline = saved;
    f.host.choosingShots = true;
    f.host.markedShots = {clipUrl("b.mov")};
    auto& e = f.make();
    ASSERT_TRUE(e.draft());
    EXPECT_EQ(e.draft()->cuts.toVector(), saved);
    EXPECT_EQ(e.projectClips().size(), 3u);
    EXPECT_FALSE(e.draft()->media.contains(clipUrl("b.mov")));  // only the clips the timeline uses are probed
    ASSERT_EQ(f.player.prepared.size(), 1u);
    // The cuts run from 1 to 2 and from 0 to 3 seconds, which makes 1 + 3 = 4.
    EXPECT_DOUBLE_EQ(f.player.prepared[0].duration, 4);
    EXPECT_EQ(f.player.prepared[0].time, 0);
}

TEST(TimelineStudioOpening, WhichClipsANewTimelineTakes) {
    struct Case {
        const char* name;
        bool choosing;
        std::vector<std::string> marked;
        std::vector<std::string> expected;
    };
    // Marks choose clips but do not order them: c.mov and a.mov come out as a.mov, c.mov. A mark
    // on a photo picks no clip, so the result is the same as with no marks.
    const std::vector<Case> cases = {
        {"two marked clips, in project order", true, {"c.mov", "a.mov"}, {"a.mov", "c.mov"}},
        {"marked photos only: every clip", true, {"p.jpg"}, {"a.mov", "b.mp4", "c.mov"}},
        {"marks outside choosing count for nothing", false, {"c.mov"}, {"a.mov", "b.mp4", "c.mov"}},
    };
    for (const Case& c : cases) {
        Editor f;
        Frame a = f.addClip("a.mov", 10);
        f.addPhoto("p.jpg");
        f.addClip("b.mp4", 8);
        f.addClip("c.mov", 6);
        // The project's trim is the cut's range.
        a.trim = ClipRange{2, 5};
        // The trim was set on a copy, which leaves the session untouched. The list is therefore
        // built anew with the trimmed copy first and the other three items, photo included, in
        // their old places.
        f.host.session.items = ShotList(std::vector<Frame>{a, f.host.session.items[1], f.host.session.items[2],
                                                            f.host.session.items[3]});
        f.host.choosingShots = c.choosing;
        for (const std::string& name : c.marked)
            f.host.markedShots.push_back(name == "p.jpg" ? Url::fromFilePath("/photos/p.jpg") : clipUrl(name));
        auto& e = f.make();
        ASSERT_TRUE(e.draft()) << c.name;
        std::vector<Url> expected;
        for (const std::string& name : c.expected) expected.push_back(clipUrl(name));
        EXPECT_EQ(sources(*e.draft()), expected) << c.name;
        // In each case a.mov comes first, so its trim from 2 to 5 can be checked for all of them.
        const TimelineCut& first = e.draft()->cuts[0];
        EXPECT_EQ(first.start, 2) << c.name;
        EXPECT_EQ(first.end, 5) << c.name;
        // Building the first cuts is not an edit, so there is nothing to undo and closing straight
        // away asks nothing.
        EXPECT_TRUE(e.draft()->undo.empty()) << c.name;
        // The photo is not a clip, so three of the four items are listed.
        EXPECT_EQ(e.projectClips().size(), 3u) << c.name;
    }
}

TEST(TimelineStudioOpening, FailuresBecomeTheAlertAndOKCloses) {
    struct Case {
        const char* name;
        std::function<void(Editor&)> arrange;
        std::string expected;
    };
    // The probe's own text about playable frames is not shown; the user gets a general message
    // with the file name instead. The saved cut fails because it ends at 30 seconds in a clip of
    // 10.
    const std::vector<Case> cases = {
        {"a clip lacks its LUT", [](Editor& f) { f.host.missingLUTs = {"b.mov"}; },
         "Restore any missing LUTs on your clips before editing the timeline."},
        {"a clip deleted before opening",
         [](Editor& f) { f.probeFailures[clipUrl("b.mov")] = "No playable frames in b.mov."; },
         "Can\u2019t open b.mov. Check the original file and try again."},
        {"a saved cut past its footage", [](Editor& f) { f.host.session.timeline = {cutOf("a.mov", 0, 30)}; },
         "A cut falls outside the available footage. Check the original clip and its trim."},
        {"a saved mix out of range",
         [](Editor& f) {
             TimelineMix mix;
             mix.master = 3;
             f.host.session.audioMix = mix;
         },
         "Check the saved audio levels and timing."},
    };
    for (const Case& c : cases) {
        Editor f;
        f.addClip("a.mov", 10);
        f.addClip("b.mov", 8);
        c.arrange(f);
        // Copied after the case has made its changes, so the comparison covers just what opening
        // and closing do to the session.
        const Session before = f.host.session;
        auto& e = f.make();
        EXPECT_FALSE(e.draft()) << c.name;
        EXPECT_EQ(e.alertMessage(), c.expected) << c.name;
        EXPECT_FALSE(e.opening()) << c.name;
        // Without a draft there is nothing to return to, so the OK closes the editor. With a draft
        // it would just clear the text.
        e.acknowledgeAlert();
        EXPECT_EQ(f.dismissals, 1) << c.name;
        EXPECT_TRUE(f.host.updates.empty()) << c.name;
        EXPECT_EQ(f.host.session, before) << c.name;
    }
}

TEST(TimelineStudioOpening, AWindowClosedWhileOpeningShowsNothing) {
    Editor f;
    f.addClip("a.mov", 10);
    f.probeFailures[clipUrl("a.mov")] = "No playable frames in a.mov.";
    auto& e = f.make(false);
    e.prepareDraft();
    EXPECT_TRUE(e.opening());
    f.worker.runPending();  // the clip filter
    f.main.runPending();
    // Falls between two steps of the opening: the filter has answered, but the failing probe has
    // not yet been reported. settle() then runs what is left, and that failure must not become an
    // alert.
    e.tearDown();
    f.settle();
    EXPECT_FALSE(e.draft());
    EXPECT_FALSE(e.alertMessage());
}

TEST(TimelineStudioOpening, AProjectWithoutClipsOpensAnEmptyDraft) {
    Editor f;
    f.addPhoto("p.jpg");
    auto& e = f.make();
    ASSERT_TRUE(e.draft());
    EXPECT_TRUE(e.draft()->cuts.empty());
    EXPECT_TRUE(e.projectClips().empty());
    EXPECT_TRUE(f.player.prepared.empty());  // the player stays empty
    // With no cuts the player is unloaded instead of being given an empty program.
    EXPECT_EQ(f.player.unloads, 1);
}

TEST(TimelineStudioOpening, AClipWithoutProbedMediaGetsNoCut) {
    Editor f;
    f.addClip("a.mov", 10);
    f.addClip("b.mov", 8);
    // A prober whose answer for the second clip lands under another key.
    TimelineStudio::Options options;
    options.services = f.services();
    // Replaces the fixture's probe, which is why the editor is built by hand here and not by
    // make(). The function refers to f, which owns the editor and so must outlive it.
    options.services.probe = [&f](const Frame& frame, const CancellationToken&) {
        TimelineMedia m = f.media.at(frame.url);
        m.frame = frame;
        if (frame.url == clipUrl("b.mov")) m.frame.url = clipUrl("elsewhere.mov");  // stored under another key
        return m;
    };
    options.worker = &f.worker;
    f.editor = std::make_unique<TimelineStudio>(f.host, f.player, f.main, std::move(options));
    f.editor->prepareDraft();
    f.settle();
    ASSERT_TRUE(f.editor->draft());
    // A cut needs media stored under its clip's own address. The second clip has none, so it is
    // left out and the draft still opens.
    EXPECT_EQ(sources(*f.editor->draft()), std::vector<Url>{clipUrl("a.mov")});
}

}  // namespace
}  // namespace kelmo
