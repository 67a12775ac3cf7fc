// Seconds to strip x and back, the cell under an x, the cells worth building and the
// window of the visible rectangle.
#include <gtest/gtest.h>

#include <limits>

#include "timeline/strip/StripFixtures.h"

namespace kelmo {
namespace {

// By duration alone the first two cuts would get 10 and 20 pt, but their cells are 100 pt wide, so
// the scale differs from cell to cell. Positions are interpolated inside the cell: 2 s is halfway
// through the cut from 1 to 3 s, so x is 100 + 50 = 150.
TEST(TimelineLayout, PositionsAndTimesAtBoundariesAndBeyondTheEnds) {
    // Cells 100, 100, 800 wide; cuts start at 0, 1 and 3 s; the timeline is 100 s.
    auto layout = test::stripLayout(test::stripDraft({1, 2, 97}), 1000);
    struct Case {
        double time, x;
    };
    for (const Case& c : {Case{0, 0}, Case{0.5, 50}, Case{1, 100}, Case{2, 150}, Case{3, 200}, Case{100, 1000},
                          Case{-50, 0}, Case{150, 1000}}) {
        EXPECT_DOUBLE_EQ(layout.xPosition(c.time), c.x) << c.time;
    }
    struct Back {
        double x, time;
    };
    // The x of a boundary is the later cut's start; outside the strip the ends.
    for (const Back& c : {Back{100, 1}, Back{200, 3}, Back{50, 0.5}, Back{-50, 0}, Back{1050, 100}}) {
        EXPECT_DOUBLE_EQ(layout.time(c.x), c.time) << c.x;
    }
    // A cell owns its left edge but not its right one, and an x outside the strip gives the first
    // or last cell.
    EXPECT_EQ(layout.indexAt(99.999), 0u);
    EXPECT_EQ(layout.indexAt(100), 1u);
    EXPECT_EQ(layout.indexAt(-10), 0u);
    EXPECT_EQ(layout.indexAt(5000), 2u);
    // A NaN x still gives a finite time, the second cut's start.
    EXPECT_DOUBLE_EQ(layout.time(std::numeric_limits<double>::quiet_NaN()), 1);
}

// With no cuts there is no cell to look up or divide by, so positions and times are 0, and pinning
// index 0 adds nothing.
TEST(TimelineLayout, NoCuts) {
    auto layout = test::stripLayout(test::stripDraft({}), 800);
    EXPECT_EQ(layout.spacing->width, 0);
    EXPECT_EQ(layout.xPosition(3), 0);
    EXPECT_EQ(layout.time(40), 0);
    EXPECT_TRUE(layout.visibleCells().empty());
    EXPECT_TRUE(layout.visibleCells(0).empty());
}

TEST(TimelineLayout, VisibleCellsAndPinnedCells) {
    auto draft = test::stripDraft(std::vector<double>(20, 1));  // 20 cells of 100 pt in 1,000
    // The window cuts through cell 2 (200 to 300) and cell 6 (600 to 700); partly covered cells
    // count as visible.
    auto layout = test::stripLayout(draft, 1000, TimelineWindow{250, 640});
    auto indexes = [&](std::optional<std::ptrdiff_t> pinned) {
        std::vector<std::size_t> out;
        for (const auto& cell : layout.visibleCells(pinned)) out.push_back(cell.index);
        return out;
    };
    EXPECT_EQ(indexes(std::nullopt), (std::vector<std::size_t>{2, 3, 4, 5, 6}));
    EXPECT_EQ(indexes(4), (std::vector<std::size_t>{2, 3, 4, 5, 6}));  // not twice
    // A pinned cell outside the window is added after the visible ones. Valid indexes here are 0
    // to 19, so −1 and 20 are ignored.
    EXPECT_EQ(indexes(15), (std::vector<std::size_t>{2, 3, 4, 5, 6, 15}));
    EXPECT_EQ(indexes(-1), (std::vector<std::size_t>{2, 3, 4, 5, 6}));
    EXPECT_EQ(indexes(20), (std::vector<std::size_t>{2, 3, 4, 5, 6}));
    EXPECT_EQ(layout.visibleCells()[0].id, draft->cuts[2].id);
}

TEST(TimelineWindow, CoveringInWholeBlocks) {
    struct Case {
        const char* name;
        StripRect visible;
        double viewport, content;
        TimelineWindow window;
    };
    // The expected edges fit a 128 pt margin on both sides, rounded outwards to multiples of 128
    // and limited to the content. For x 1000 to 1500, 872 goes down to 768 and 1628 up to 1664.
    // Past the end, 3800 is first pulled back to 4000 − 500 = 3500, and 3372 goes down to 3328.
    const std::vector<Case> cases = {
        {"at the start", {0, 0, 500, 100}, 500, 4000, {0, 640}},
        {"scrolled into the middle", {1000, 0, 500, 100}, 500, 4000, {768, 1664}},
        {"inside one block the window stays", {1010, 0, 500, 100}, 500, 4000, {768, 1664}},
        {"a zero rectangle uses the viewport width", {0, 0, 0, 0}, 300, 4000, {0, 512}},
        {"no viewport either: one point", {0, 0, 0, 0}, 0.5, 4000, {0, 256}},
        {"content narrower than the view", {0, 0, 900, 100}, 900, 450, {0, 450}},
        {"scrolled past the end", {3800, 0, 500, 100}, 500, 4000, {3328, 4000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TimelineWindow::covering(c.visible, c.viewport, c.content), c.window);
    }
}

}  // namespace
}  // namespace kelmo
