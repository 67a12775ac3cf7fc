// The clip chooser widget: its search field from 13 clips, its fixed list height,
// the rows' texts and the search that writes only its latest result.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListView>

#include "ui/TestApplication.h"
#include "platform/dispatch/ManualMainExecutor.h"
#include "timeline/model/TimelineDraftFixtures.h"
#include "timeline/strip/views/TimelineMovieChooser.h"

namespace kelmo {
namespace {

// Builds the clip list the tests share: three fixed names first, then take_3.mp4 and on up to
// `count`. The last fixed clip has "CLIP" only in its folder, so a search that looked at whole
// paths would find three clips instead of two.
std::vector<Frame> clipsOf(std::size_t count) {
    std::vector<Frame> out = {Frame{Url::fromFilePath("/shoot/clip_01.mov")}, Frame{Url::fromFilePath("/shoot/MyClip.mov")},
                              Frame{Url::fromFilePath("/CLIP/beach.mov")}};
    for (std::size_t i = out.size(); i < count; ++i)
        out.push_back(Frame{Url::fromFilePath("/shoot/take_" + std::to_string(i) + ".mp4")});
    // Cuts the list down when `count` is below the three fixed names: clipsOf(2) keeps clip_01.mov
    // and MyClip.mov, clipsOf(0) nothing.
    out.resize(count);
    return out;
}

struct ChooserTest : ::testing::Test {
    QApplication& app = test::application();
    ManualMainExecutor main;
    std::vector<std::string> chosen;

    // The callback given to the chooser writes into `chosen` of this fixture, so a chooser made
    // here must not outlive the test.
    std::unique_ptr<TimelineMovieChooser> make(std::size_t count, TimelineMediaTable media = {}) {
        return std::make_unique<TimelineMovieChooser>(main, clipsOf(count), media, std::unordered_map<Url, QImage>{}, true,
                                                      [this](const Frame& f) { chosen.push_back(f.url.lastPathComponent()); });
    }
};

TEST_F(ChooserTest, SearchFieldFromThirteenAndHeights) {
    EXPECT_EQ(make(12)->searchField(), nullptr);
    EXPECT_NE(make(13)->searchField(), nullptr);
    // A row takes 58 points: 3 × 58 = 174 and 5 × 58 = 290. Six rows would need 348, so the height
    // stops at 320 and stays there for 13.
    const std::pair<std::size_t, int> heights[] = {{3, 174}, {5, 290}, {6, 320}, {13, 320}};
    for (auto [count, height] : heights) EXPECT_EQ(make(count)->list()->height(), height) << count;
    EXPECT_EQ(make(3)->width(), 310);
}

TEST_F(ChooserTest, TypingFiltersOffTheMainThreadAndClearingShowsAll) {
    auto chooser = make(13);
    EXPECT_EQ(chooser->model()->rowCount(), 13);
    // The spaces and capitals must not matter: the text has to match clip_01.mov and MyClip.mov.
    chooser->searchField()->setText(" CLIP ");
    EXPECT_EQ(chooser->model()->rowCount(), 13);  // nothing before the quiet wait
    main.advance(std::chrono::milliseconds(90));
    // The filtering runs off the main thread, so its result is waited for here instead of being
    // expected right after the 90 ms.
    ASSERT_TRUE(main.runUntil([&] { return chooser->model()->rowCount() != 13; }));
    ASSERT_EQ(chooser->model()->rowCount(), 2);
    EXPECT_EQ(chooser->model()->index(1).data().toString(), "MyClip.mov");
    // The argument is a row of the filtered list, as shown at this moment.
    chooser->choose(1);
    EXPECT_EQ(chosen, std::vector<std::string>{"MyClip.mov"});

    chooser->searchField()->setText("nothing");
    main.advance(std::chrono::milliseconds(90));
    ASSERT_TRUE(main.runUntil([&] { return chooser->model()->rowCount() == 0; }));
    EXPECT_FALSE(chooser->emptyLabel()->isHidden());
    chooser->searchField()->clear();
    EXPECT_EQ(chooser->model()->rowCount(), 13);  // at once
    EXPECT_TRUE(chooser->emptyLabel()->isHidden());
}

TEST_F(ChooserTest, RowDetails) {
    TimelineMediaTable media;
    std::vector<Frame> clips = clipsOf(2);
    // 83.456 s is 1 min 23.456 s, rounded to hundredths as 01:23.46. The second clip gets neither
    // trim nor media entry, so its row falls back to the folder name.
    clips[0].trim = ClipRange{0, 83.456};
    media[clips[0].url] = test::clipMedia("clip_01.mov", 100, 25);
    TimelineMovieChooser chooser(main, clips, media, {}, false, {});
    EXPECT_EQ(chooser.model()->index(0).data(ClipChooserModel::detailRole).toString(), "01:23.46");
    EXPECT_EQ(chooser.model()->index(1).data(ClipChooserModel::detailRole).toString(), "shoot");
    EXPECT_FALSE(chooser.model()->index(1).data(ClipChooserModel::showsLengthRole).toBool());
    EXPECT_FALSE(make(0)->emptyLabel()->isHidden());  // no clips at all
}

}  // namespace
}  // namespace kelmo
