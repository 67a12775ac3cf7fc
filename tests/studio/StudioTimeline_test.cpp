/*
 * Checks Studio::updateTimeline(): what it stores in the session, when it adds an undo step and
 * what it refuses. The Timeline fixture gives a studio with two clips and a photo and builds
 * matching cuts and a sound. A successful update is one undo step with a message, an unchanged one
 * leaves no trace, and a refused one throws a Problem before the session or the undo stack is
 * touched.
 */
#include <gtest/gtest.h>

#include "platform/core/Problem.h"
#include "platform/dispatch/ManualMainExecutor.h"
#include "studio/Studio.h"
#include "studio/StudioFixtures.h"

namespace kelmo {
namespace {

// A studio holding two clips and one photo, no timeline yet.
struct Timeline {
    ManualMainExecutor main;
    std::unique_ptr<Studio> studio;
    Url a = Url::fromFilePath("/s/a.mov"), b = Url::fromFilePath("/s/b.mp4");

    Timeline() {
        studio = std::make_unique<Studio>(test::greyEnvironment(main));
        Session session;
        session.items.push_back(Frame{a});
        session.items.push_back(Frame{Url::fromFilePath("/s/c.jpg")});
        session.items.push_back(Frame{b});
        studio->replaceSession(session);
        // Lets the work queued by the new session run, so that a test starts from a settled
        // studio.
        main.runPending();
    }
    static TimelineCut cut(const Url& source, double start, double end) {
        TimelineCut c;
        c.source = source;
        c.start = start;
        c.end = end;
        return c;
    }
    // Both cuts have a length of 2, from 0 to 2 and from 1 to 3, which together match the end of 4
    // in sound().
    std::vector<TimelineCut> twoCuts() const { return {cut(a, 0, 2), cut(b, 1, 3)}; }
    static TimelineSound sound() {
        TimelineSound s;
        s.source = Url::fromFilePath("/m/song.wav");
        s.end = 4;
        return s;
    }
    // Returns the refusal's text, or an empty string when the update went through. Other kinds of
    // exception are not caught and fail the test.
    std::string refusal(const std::vector<TimelineCut>& cuts, const std::vector<TimelineLevel>& levels,
                        const std::vector<TimelineSound>& sounds, const TimelineCanvas& canvas, double master) {
        try {
            studio->updateTimeline(cuts, levels, sounds, canvas, master);
        } catch (const Problem& p) {
            return p.what();
        }
        return "";
    }
};

TEST(StudioTimeline, StoresTheMixOnlyWhenItSaysSomething) {
    struct Case {
        const char* name;
        double master;
        bool withSound;
        bool stored;
    };
    // A master of 1 with no sounds is the default and leaves audioMix empty. Either a master of
    // 0.8 or one sound is enough to have it stored.
    for (const Case& c : {Case{"master 1 without sounds", 1, false, false}, Case{"master 0.8", 0.8, false, true},
                          Case{"a sound at master 1", 1, true, true}}) {
        Timeline f;
        const auto cuts = f.twoCuts();
        std::vector<TimelineSound> sounds;
        if (c.withSound) sounds.push_back(Timeline::sound());
        // The levels as the draft hands them: one per cut, volume 1 without fades.
        f.studio->updateTimeline(cuts, {TimelineLevel{}, TimelineLevel{}}, sounds, {}, c.master);
        const Session& album = f.studio->album();
        ASSERT_TRUE(album.timeline) << c.name;
        EXPECT_EQ(*album.timeline, cuts) << c.name;
        EXPECT_EQ(album.audioMix.has_value(), c.stored) << c.name;
        if (album.audioMix) {
            // The two default levels passed in say nothing beyond the cuts, so they are stored as
            // an empty list and not as two entries.
            EXPECT_TRUE(album.audioMix->levels.empty()) << c.name;
            EXPECT_EQ(album.audioMix->master, c.master) << c.name;
            EXPECT_EQ(album.audioMix->sounds, sounds) << c.name;
        }
        EXPECT_FALSE(album.canvas) << c.name;  // the default canvas is not stored
        // Cuts and mix change together in one undo step.
        EXPECT_EQ(f.studio->undoStack().size(), 1u) << c.name;
        EXPECT_EQ(f.studio->message(), "Timeline updated · Ctrl+Z to undo") << c.name;
    }
}

TEST(StudioTimeline, UnchangedValuesRecordNothing) {
    Timeline f;
    // A canvas other than the default is stored, so the second update has a real value to compare
    // with.
    TimelineCanvas canvas;
    canvas.width = 1080;
    canvas.height = 1920;
    const auto cuts = f.twoCuts();
    const TimelineSound sound = Timeline::sound();
    f.studio->updateTimeline(cuts, {}, {sound}, canvas, 0.5);
    ASSERT_EQ(f.studio->undoStack().size(), 1u);
    ASSERT_EQ(f.studio->album().canvas, canvas);
    // Clears the message of the first update; one seen at the end could then come from the second
    // alone.
    f.studio->showMessage(std::nullopt);
    const Session before = f.studio->album();
    f.studio->updateTimeline(cuts, {}, {sound}, canvas, 0.5);
    EXPECT_EQ(f.studio->undoStack().size(), 1u);
    EXPECT_EQ(f.studio->album(), before);
    EXPECT_FALSE(f.studio->message());
}

TEST(StudioTimeline, UndoRestoresTheOldTimeline) {
    Timeline f;
    f.studio->updateTimeline({Timeline::cut(f.a, 0, 2)}, {}, {}, {}, 1);
    f.studio->updateTimeline(f.twoCuts(), {}, {}, {}, 1);
    ASSERT_EQ(f.studio->album().timeline->size(), 2u);
    f.studio->stepHistory(false);
    ASSERT_TRUE(f.studio->album().timeline);
    EXPECT_EQ(f.studio->album().timeline->size(), 1u);
    f.studio->stepHistory(false);
    // Undoing the first update brings back the absent timeline, which is not the same as an empty
    // list of cuts.
    EXPECT_FALSE(f.studio->album().timeline);  // the project never had one
}

TEST(StudioTimeline, RefusesBeforeTheUndoStep) {
    const std::string audio = Studio::kCheckTimelineAudio, changed = Studio::kTimelineProjectChanged;
    TimelineLevel loud;
    loud.volume = 1.5;
    // 0.5 is within range, but it is refused because it does not agree with the cuts, which
    // twoCuts() leaves at their default level.
    TimelineLevel half;
    half.volume = 0.5;
    VideoLayer stray;
    stray.source = Url::fromFilePath("/elsewhere/x.mov");
    stray.end = 1;
    TimelineCanvas strayCanvas;
    strayCanvas.layers.push_back(stray);
    struct Case {
        const char* name;
        // Puts the studio into the state under test; left empty where the arguments alone cause
        // the refusal.
        std::function<void(Timeline&)> arrange;
        std::vector<TimelineLevel> levels;
        double master;
        TimelineCanvas canvas;
        bool foreignCut;
        std::string expected;
    };
    // The levels must be absent or match the cuts one to one: a single level for two cuts is
    // refused, while the empty list in the later cases is not what they fail on.
    const std::vector<Case> cases = {
        {"a level out of range", {}, {loud, TimelineLevel{}}, 1, {}, false, audio},
        {"master above 1", {}, {}, 1.2, {}, false, audio},
        {"levels that differ from the cuts'", {}, {half, TimelineLevel{}}, 1, {}, false, audio},
        {"levels of another count", {}, {TimelineLevel{}}, 1, {}, false, audio},
        {"a project opening", [](Timeline& f) { f.studio->setOpeningProject(true); }, {}, 1, {}, false, changed},
        {"a long task", [](Timeline& f) { f.studio->beginOperation("Importing"); }, {}, 1, {}, false, changed},
        {"a cut of a clip that left the project", {}, {}, 1, {}, true, changed},
        {"a layer of a clip that left the project", {}, {}, 1, strayCanvas, false, changed},
    };
    for (const Case& c : cases) {
        Timeline f;
        // Calling an empty std::function throws, hence the check. The arrangement runs before the
        // album is copied, so its own effects do not count as a change.
        if (c.arrange) c.arrange(f);
        auto cuts = f.twoCuts();
        // This URL is not among the session's items, as if the clip had been removed while the
        // timeline was open.
        if (c.foreignCut) cuts.push_back(Timeline::cut(Url::fromFilePath("/gone/z.mov"), 0, 1));
        const Session before = f.studio->album();
        EXPECT_EQ(f.refusal(cuts, c.levels, {}, c.canvas, c.master), c.expected) << c.name;
        EXPECT_EQ(f.studio->album(), before) << c.name;
        EXPECT_TRUE(f.studio->undoStack().empty()) << c.name;
    }
}

}  // namespace
}  // namespace kelmo
