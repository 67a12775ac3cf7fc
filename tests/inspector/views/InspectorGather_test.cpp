/*
 * Checks what the inspector panel would show for a given studio, without creating its widgets.
 * gatherInspectorInputs reads the studio into plain inputs and inspectorPanel derives texts,
 * visibility and enabled states from them. Tests alter the session, the marks or the failures and
 * then derive the panel anew, since an earlier result does not follow later changes.
 */
#include <gtest/gtest.h>

#include "inspector/views/InspectorFixtures.h"
#include "inspector/views/InspectorGather.h"
#include "records/JsonCoding.h"

namespace kelmo {
namespace {

using test::InspectorStudio;

// Gathers afresh on each call, so a change to the studio or its view shows up without any refresh.
InspectorPanel panelOf(Studio& studio) { return inspectorPanel(gatherInspectorInputs(studio)); }

// With a single shot the visual grade is the prominent entry; from two on, grading the shoot takes
// that place. The reference is no target of its own, so a set of 2 has 1 target.
TEST(InspectorGather, SetSizeDecidesTheGradingEntries) {
    InspectorStudio one;
    ASSERT_TRUE(one.open(1));
    InspectorPanel p = panelOf(*one.studio);
    EXPECT_TRUE(p.enabled);
    EXPECT_TRUE(p.visualGrade.prominent);
    EXPECT_FALSE(p.gradeShoot.visible);

    InspectorStudio two;
    ASSERT_TRUE(two.open(2));
    p = panelOf(*two.studio);
    EXPECT_FALSE(p.visualGrade.prominent);
    EXPECT_TRUE(p.gradeShoot.visible && p.gradeShoot.enabled && p.gradeShoot.prominent);
    EXPECT_EQ(p.matchTitle, "Match set");
    EXPECT_EQ(p.targetText, "→  1 target");
    EXPECT_TRUE(p.matchEnabled);
}

TEST(InspectorGather, ClipsByExtensionInAnyCase) {
    for (const char* name : {"A.mov", "B.MOV", "c.mp4", "d.M4V"}) {
        InspectorStudio f;
        Session session;
        // The session is not decoded and names no selected shot, yet there is a current one whose
        // kind follows from its file extension.
        session.items.push_back(Frame{Url::fromFilePath(std::string("/set/") + name)});
        f.studio->replaceSession(session);
        const InspectorInputs in = gatherInspectorInputs(*f.studio);
        ASSERT_TRUE(in.current);
        EXPECT_TRUE(in.current->clip) << name;
        EXPECT_TRUE(inspectorPanel(in).showsCamera) << name;
    }
}

TEST(InspectorGather, WithoutADecodedSourceEverythingIsOff) {
    InspectorStudio f;
    Session session;
    session.items.push_back(Frame{Url::fromFilePath("/set/a.jpg")});
    session.items.push_back(Frame{Url::fromFilePath("/set/b.jpg")});
    f.studio->replaceSession(session);  // not decoded yet
    const InspectorPanel p = panelOf(*f.studio);
    EXPECT_FALSE(p.enabled);
    EXPECT_FALSE(p.visualGrade.enabled);
    EXPECT_FALSE(p.gradeShoot.enabled);
    EXPECT_FALSE(p.toolsEnabled);
}

TEST(InspectorGather, ChoosingCountsTheMarkedShotsOtherThanTheReference) {
    InspectorStudio f;
    ASSERT_TRUE(f.open(5));
    const auto& items = f.studio->album().items;
    ViewState& view = f.studio->view();
    view.setChoosing(true);
    struct Case {
        std::vector<std::size_t> marked;
        const char* title;
        const char* targets;
        bool enabled;
    } cases[] = {
        {{0, 1, 2}, "Match selection (3)", "→  2 targets", true},
        {{0, 3}, "Match selection (2)", "→  1 target", true},
        {{0}, "Match selection (1)", "→  0 targets", false},
        // The current shot moved off the marks (a removal): every marked shot is a target.
        {{2, 3}, "Match selection (2)", "→  2 targets", true},
    };
    for (const auto& c : cases) {
        std::unordered_set<Url> marks;
        for (std::size_t i : c.marked) marks.insert(items[i].url);
        view.setMarked(marks);
        const InspectorPanel p = panelOf(*f.studio);
        EXPECT_EQ(p.matchTitle, c.title);
        EXPECT_EQ(p.targetText, c.targets) << c.title;
        EXPECT_EQ(p.matchEnabled, c.enabled) << c.title;
        EXPECT_TRUE(p.showsStatus);
        EXPECT_FALSE(p.statusPreparing);
        EXPECT_EQ(p.referenceName, "IMG_0.jpg");
    }
}

TEST(InspectorGather, APreparingMarkedShotHoldsMatchingAFailedOneDoesNot) {
    InspectorStudio f;
    ASSERT_TRUE(f.open(4));
    Session session = f.studio->album();
    Frame waiting = session.items[2];
    // The flag makes a shot count as preparing although the set was opened and decoded. The frame
    // is a copy, so it has to be put back and the session replaced for the studio to see it.
    waiting.needsBalance = true;
    session.items.set(2, waiting);
    f.studio->replaceSession(session);
    ViewState& view = f.studio->view();

    // Not choosing: every shot counts.
    InspectorPanel p = panelOf(*f.studio);
    EXPECT_TRUE(p.showsStatus);
    EXPECT_TRUE(p.statusPreparing);
    EXPECT_FALSE(p.matchEnabled);
    EXPECT_FALSE(p.gradeShoot.enabled);

    // Choosing shots without the preparing one: matching may run, the status still tells.
    view.setChoosing(true);
    view.setMarked({session.items[0].url, session.items[1].url});
    p = panelOf(*f.studio);
    EXPECT_TRUE(p.matchEnabled);
    EXPECT_TRUE(p.statusPreparing);
    // Now the waiting shot is itself marked, so matching has to wait for it.
    view.setMarked({session.items[0].url, session.items[2].url});
    EXPECT_FALSE(panelOf(*f.studio).matchEnabled);

    // Once its decode failed it no longer blocks.
    f.studio->setFailures({{session.items[2].url, "Could not read"}});
    p = panelOf(*f.studio);
    EXPECT_TRUE(p.matchEnabled);
    EXPECT_FALSE(p.statusPreparing);
}

}  // namespace
}  // namespace kelmo
