/*
 * Asks Studio::presentExport for the export sheet and checks whether it opens and with which
 * scope. The three flags ask for a set-wide export, the whole set despite marks, or the picks; the
 * outcome also depends on the number of shots, marks and picks. The result is read from the
 * studio's view. A request made while the studio is busy or the sheet is open changes nothing.
 */
#include <gtest/gtest.h>

#include "StudioFixtures.h"

namespace kelmo {
namespace {

struct Exporting : test::ScratchStudio {
    Exporting() {
        StudioEnvironment environment{&main, false, nullptr, 8'000'000'000ull};
        environment.loader = test::greySource;
        studio = std::make_unique<Studio>(environment);
    }
};

TEST(StudioExportRequest, TheSheetOpensOnItsScope) {
    struct Case {
        const char* name;
        std::size_t items;
        bool choosing;
        std::size_t marked, picks;
        bool setWide, wholeSet, picksFlag;
        bool opens;
        ExportScope scope;
    };
    // A set-wide request narrows to what there is: the marks while choosing, unless the whole set
    // is asked for, and the current shot when just one shot would remain. With no shots or no
    // picks the sheet stays closed.
    const Case cases[] = {
        {"the current shot", 4, false, 0, 0, false, false, false, true, ExportScope::current},
        {"the whole set", 4, false, 0, 0, true, false, false, true, ExportScope::entireSet},
        {"a set of one", 1, false, 0, 0, true, false, false, true, ExportScope::current},
        {"the marked shots", 4, true, 2, 0, true, false, false, true, ExportScope::selection},
        {"one marked shot", 4, true, 1, 0, true, false, false, true, ExportScope::current},
        {"the whole set while choosing", 4, true, 2, 0, true, true, false, true, ExportScope::entireSet},
        {"the picks", 4, false, 0, 2, false, false, true, true, ExportScope::picks},
        {"no picks", 4, false, 0, 0, false, false, true, false, ExportScope::current},
        {"no shots", 0, false, 0, 0, true, false, false, false, ExportScope::current},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Exporting f;
        f.openSet(c.items);
        // Picks are set on the first shots, so a row's picks can't exceed its items.
        for (std::size_t i = 0; i < c.picks; ++i) f.studio->setShotFlag(ShotFlag::pick, f.studio->album().items[i].url);
        if (c.choosing) {
            std::unordered_set<Url> marks;
            for (std::size_t i = 0; i < c.marked; ++i) marks.insert(f.studio->album().items[i].url);
            f.studio->view().setChoosing(true);
            f.studio->view().setMarked(marks);
        }
        f.studio->presentExport(c.setWide, c.wholeSet, c.picksFlag);
        EXPECT_EQ(f.studio->view().presentExport(), c.opens);
        // A closed sheet has no scope worth comparing, so the value in those rows is only a
        // filler.
        if (c.opens) {
            EXPECT_EQ(f.studio->view().scope(), c.scope);
        }
    }
}

TEST(StudioExportRequest, NothingOpensWhileBusyOrAlreadyOpen) {
    Exporting f;
    f.openSet(3);
    // Any busy text blocks the sheet; clearing it lets the next request through.
    f.studio->setBusy("Matching…");
    f.studio->presentExport(true, false, false);
    EXPECT_FALSE(f.studio->view().presentExport());
    f.studio->setBusy(std::nullopt);
    f.studio->presentExport(false, false, false);
    ASSERT_TRUE(f.studio->view().presentExport());
    // A set-wide request on three shots would choose the entire set, so an unchanged scope shows
    // that the second request was ignored.
    f.studio->presentExport(true, false, false);
    EXPECT_EQ(f.studio->view().scope(), ExportScope::current) << "the open sheet keeps its scope";
}

}  // namespace
}  // namespace kelmo
