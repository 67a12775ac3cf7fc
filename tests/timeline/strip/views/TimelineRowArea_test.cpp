// The row area under the cut lane: its heights, the order of the rows, rows kept by
// id across updates, and the factories that make layer and sound rows.
#include <gtest/gtest.h>

#include <QScrollBar>

#include "ui/TestApplication.h"
#include "timeline/model/TimelineDraft.h"
#include "timeline/strip/views/TimelineRowArea.h"

namespace kelmo {
namespace {

// A row that draws nothing and only notes how the area treats it: which index it was last given
// and how often it was refreshed. The index starts at 99, beyond the rows of these tests, so a row
// that was never refreshed can't pass for row 0.
struct RecordingRow : TimelineRow {
    Uuid id;
    std::size_t index = 99;
    int refreshes = 0;
    RecordingRow(const Uuid& id, QWidget* parent) : TimelineRow(parent), id(id) {}
    Uuid rowId() const override { return id; }
    void refresh(const TimelineRowContext&, std::size_t i) override {
        index = i;
        ++refreshes;
    }
};

// Makes a draft with a single 4 s cut and the asked number of layers and sounds. They are built
// one by one, not copied from one another, because the tests tell rows apart by id. The fields are
// filled directly, so reindex() has to come last.
std::shared_ptr<TimelineDraft> draftWith(std::size_t layers, std::size_t sounds) {
    auto draft = std::make_shared<TimelineDraft>();
    TimelineCut cut;
    cut.source = Url::fromFilePath("/clips/a.mov");
    cut.end = 4;
    draft->cuts = PersistentVector<TimelineCut>(std::vector<TimelineCut>{cut});
    for (std::size_t i = 0; i < layers; ++i) draft->canvas.layers.push_back(VideoLayer{});
    for (std::size_t i = 0; i < sounds; ++i) draft->sounds.push_back(TimelineSound{});
    draft->reindex();
    return draft;
}

// Lays the draft out 800 points wide, the width the row geometries below expect. The context
// shares the draft, so a test changes a copy and makes a new context for it.
std::shared_ptr<const TimelineRowContext> contextFor(std::shared_ptr<const TimelineDraft> draft) {
    auto context = std::make_shared<TimelineRowContext>();
    context->layout.draft = draft;
    context->layout.spacing = TimelineSpacing::make(*draft, 800);
    return context;
}

TEST(TimelineRowArea, ExtentAndShownHeight) {
    struct Case {
        std::size_t layers, sounds;
        int extent, shown;
    };
    // A layer row adds 38 points and a sound row 46: two layers and a sound make 2 × 38 + 46 =
    // 122. The shown height stops at 138, three sound rows, while the extent goes on: 8 × 38 + 50
    // × 46 = 2604.
    for (const Case& c : {Case{0, 0, 0, 0}, Case{1, 0, 38, 38}, Case{0, 1, 46, 46}, Case{2, 1, 122, 122},
                          Case{0, 4, 184, 138}, Case{8, 50, 2604, 138}}) {
        EXPECT_EQ(TimelineRowArea::rowsExtent(c.layers, c.sounds), c.extent);
        EXPECT_EQ(TimelineRowArea::shownHeight(c.layers, c.sounds), c.shown);
    }
}

TEST(TimelineRowArea, LayersTopMostFirstThenSoundsKeptByIdAcrossUpdates) {
    test::application();
    TimelineRowArea area;
    auto factory = [](const Uuid& id, QWidget* parent) -> TimelineRow* { return new RecordingRow(id, parent); };
    area.setLayerRowFactory(factory);
    area.setSoundRowFactory(factory);
    auto draft = draftWith(2, 2);
    area.setContext(contextFor(draft));
    ASSERT_EQ(area.rows().size(), 4u);
    // Layers are listed in reverse, the last of the draft on top; sounds keep the draft's order.
    EXPECT_EQ(area.rows()[0]->rowId(), draft->canvas.layers[1].id);
    EXPECT_EQ(area.rows()[1]->rowId(), draft->canvas.layers[0].id);
    EXPECT_EQ(area.rows()[2]->rowId(), draft->sounds[0].id);
    EXPECT_EQ(area.rows()[3]->rowId(), draft->sounds[1].id);
    // Each row starts 4 points into its slot and fills the rest. Layer slots of 38 give tops at 4
    // and 42; the sounds begin after 76, at 80, and the next one 46 further, at 126.
    EXPECT_EQ(area.rows()[0]->geometry(), QRect(0, 4, 800, 34));
    EXPECT_EQ(area.rows()[1]->geometry(), QRect(0, 42, 800, 34));
    EXPECT_EQ(area.rows()[2]->geometry(), QRect(0, 80, 800, 42));
    EXPECT_EQ(area.rows()[3]->geometry(), QRect(0, 126, 800, 42));
    // The four rows need 2 × 38 + 2 × 46 = 168 points, more than the 138 that are shown.
    EXPECT_EQ(area.height(), 138);
    // The index passed to a row counts within the draft's layers, not the rows on screen: the top
    // row is layer 1.
    EXPECT_EQ(static_cast<RecordingRow*>(area.rows()[0])->index, 1u);

    // A sound removed, another kept: the kept row is the same widget.
    TimelineRow* kept = area.row(draft->sounds[1].id);
    auto next = std::make_shared<TimelineDraft>(*draft);
    next->sounds.erase(next->sounds.begin());
    area.setContext(contextFor(next));
    ASSERT_EQ(area.rows().size(), 3u);
    EXPECT_EQ(area.row(next->sounds[0].id), kept);
    // The kept sound moved from index 1 to 0 and was refreshed once per setContext, twice in all.
    EXPECT_EQ(static_cast<RecordingRow*>(kept)->index, 0u);
    EXPECT_EQ(static_cast<RecordingRow*>(kept)->refreshes, 2);
    EXPECT_EQ(area.row(draft->sounds[0].id), nullptr);
    EXPECT_EQ(area.height(), 122);
}

TEST(TimelineRowArea, ScrollsTheLeastToShowARow) {
    test::application();
    TimelineRowArea area;
    area.setSoundRowFactory([](const Uuid& id, QWidget* parent) -> TimelineRow* { return new RecordingRow(id, parent); });
    auto draft = draftWith(0, 6);
    area.setContext(contextFor(draft));
    // Six sound rows need 276 points, so half of them are hidden. The area is shown and events are
    // processed first, so that the scroll range is settled before it is used.
    area.resize(800, 138);
    area.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(area.verticalScrollBar()->value(), 0);
    area.scrollToRow(draft->sounds[4].id);  // rows end at 4 × 46 + 46 = 230
    // Only the row's end is brought to the lower edge. With 138 points in view that is position
    // 92, which leaves sound 3 (138 to 184) fully visible for the next step. The viewport's real
    // height is used in case a frame takes some of it.
    EXPECT_EQ(area.verticalScrollBar()->value(), 230 - area.viewport()->height());
    area.scrollToRow(draft->sounds[3].id);  // already visible: no movement
    EXPECT_EQ(area.verticalScrollBar()->value(), 230 - area.viewport()->height());
    area.scrollToRow(draft->sounds[0].id);
    EXPECT_EQ(area.verticalScrollBar()->value(), 0);
}

}  // namespace
}  // namespace kelmo
