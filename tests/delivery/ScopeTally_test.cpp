/*
 * Compares two ways of computing the export sheet's view: DeliverySheetModel::compute with a
 * ScopeTally kept from call to call, and the same function without one. One test walks a 101-place
 * scope through a chain of edits, checking that both views agree and how many frames were asked
 * about a LUT; the other checks counts worked out by hand. The inputs hold a pointer to the
 * failures map, so a change to the map reaches the next compute without being set again.
 */
#include "delivery/ScopeTally.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unordered_set>

#include "delivery/DeliverySheetModel.h"

namespace kelmo {
namespace {

Url file(const std::string& name) { return Url::fromFilePath("/shoot/" + name); }

// 100 files of every kind: clips in both cases (one trimmed in three), RAW photos
// still preparing, version B shown on some, and one URL listed twice.
PersistentVector<Frame> scope() {
    const char* kinds[] = {".jpg", ".MOV", ".CR3", ".mp4", ".heic", ".M4V"};
    PersistentVector<Frame> files;
    for (int i = 0; i < 100; ++i) {
        Frame frame{file("IMG_" + std::to_string(i) + kinds[i % 6])};
        // True for 8, 20, 32 and so on up to 92: eight of the .CR3 names, the others being ready.
        frame.needsBalance = i % 6 == 2 && i % 4 == 0;
        if (i % 5 == 0) frame.versionB = i % 10 == 0;
        // Lands on the .jpg and .mp4 names (i % 6 is 0 or 3), so some photos carry a trim too.
        if (i % 3 == 0) frame.trim = ClipRange{1.0, 2.0};
        files.push_back(std::move(frame));
    }
    // Index 100 repeats the URL of index 40, making 101 places for 100 files.
    files.push_back(files[40]);
    return files;
}

// A redraw from a tally kept across every change shows what a redraw that counts the
// whole scope afresh shows, and asks the LUT question only of the frames that changed.
TEST(ScopeTally, AKeptTallyShowsWhatAFreshCountShowsAndReadsOnlyWhatChanged) {
    PersistentVector<Frame> files = scope();
    std::unordered_map<Url, std::string> failures;
    std::unordered_set<Url> missing;
    std::size_t asked = 0;
    DeliveryInputs inputs;
    inputs.failures = &failures;
    inputs.missingLUT = [&](const Frame& frame) {
        ++asked;
        return missing.contains(frame.url);
    };
    DeliverySheetState state;
    ScopeTally tally;

    const auto edit = [&](std::size_t i, const std::function<void(Frame&)>& change) { files.update(i, change); };
    struct Step {
        const char* what;
        std::function<void()> change;
        std::size_t asks;  // LUT questions the kept tally asks after the change
    };
    // The steps build on one another and must stay in this order: files[1], left out early, is
    // later one of the unreadable files. Checklist and failure changes ask nothing and an edit to
    // one frame asks once, while a new LUT revision or a different number of files asks about the
    // whole scope again.
    const std::vector<Step> steps = {
        {"the first redraw", [] {}, 101},
        {"nothing changed", [] {}, 0},
        {"a clip left out", [&] { state.checklist.setIncluded(files[1].url, false); }, 0},
        {"version B shown", [&] { edit(5, [](Frame& f) { f.versionB = true; }); }, 1},
        {"a clip trimmed", [&] { edit(7, [](Frame& f) { f.trim = ClipRange{0, 3}; }); }, 1},
        {"a trim removed", [&] { edit(9, [](Frame& f) { f.trim.reset(); }); }, 1},
        {"a RAW decoded", [&] { edit(8, [](Frame& f) { f.needsBalance = false; }); }, 1},
        {"unreadable files, one left out",
         [&] {
             // files[20] is a RAW photo still preparing, files[1] has been left out already, and
             // the last URL is not in the scope at all.
             failures[files[20].url] = "x";
             failures[files[1].url] = "y";
             failures[file("elsewhere.jpg")] = "z";
         },
         0},
        {"a photo relinked to a clip",
         [&] {
             edit(10, [](Frame& f) { f.url = file("renamed.MP4"); });
             state.checklist.setIncluded(file("renamed.MP4"), false);
         },
         1},
        {"the twice-listed file left out", [&] { state.checklist.setIncluded(files[40].url, false); }, 0},
        {"a LUT goes missing",
         [&] {
             // No frame changes here, only the answer about one; raising lutRevision is what tells
             // the kept tally that its answers are out of date.
             missing.insert(files[12].url);
             ++inputs.lutRevision;
         },
         101},
        {"the file missing it left out", [&] { state.checklist.setIncluded(files[12].url, false); }, 0},
        {"a file added", [&] { files.push_back(Frame{file("late.mov")}); }, 102},
        {"photos only", [&] { state.checklist.select(ExportChecklist::Choice::photosOnly, files); }, 0},
        {"none", [&] { state.checklist.select(ExportChecklist::Choice::none, files); }, 0},
        {"all again", [&] { state.checklist.select(ExportChecklist::Choice::all, files); }, 0},
        {"another scope of one file", [&] { files = files.slice(3, 1); }, 1},
    };
    for (const Step& step : steps) {
        step.change();
        inputs.scopeFiles = files;
        asked = 0;
        const DeliveryView kept = DeliverySheetModel::compute(inputs, state, tally);
        // Read before the fresh compute, whose questions go through the same counter.
        EXPECT_EQ(asked, step.asks) << step.what;
        const DeliveryView fresh = DeliverySheetModel::compute(inputs, state);
        EXPECT_TRUE(kept == fresh) << step.what << ": " << kept.title << " / " << fresh.title << ", "
                                   << kept.subtitle << " / " << fresh.subtitle;
        EXPECT_EQ(kept.clips, fresh.clips) << step.what;
        EXPECT_EQ(kept.trimmed, fresh.trimmed) << step.what;
        EXPECT_EQ(kept.preparing, fresh.preparing) << step.what;
        EXPECT_EQ(kept.unavailable, fresh.unavailable) << step.what;
    }
}

// The counts a redraw shows, worked out by hand for a small scope with a file listed
// twice, unreadable files and files left out.
TEST(ScopeTally, CountsEveryPlaceOfAFileLeftOutOrUnreadable) {
    Frame raw{file("a.CR3")};
    raw.needsBalance = true;
    Frame clip{file("b.mov")};
    clip.trim = ClipRange{0, 1};
    clip.versionB = true;
    // Three files in five places: raw at 0 and 3, clip at 1 and 4, c.jpg at 2.
    const PersistentVector<Frame> files(std::vector<Frame>{raw, clip, Frame{file("c.jpg")}, raw, clip});
    std::unordered_map<Url, std::string> failures{{raw.url, "unreadable"}};
    DeliveryInputs inputs;
    inputs.scopeFiles = files;
    inputs.failures = &failures;
    DeliverySheetState state;
    ScopeTally tally;

    DeliveryView view = DeliverySheetModel::compute(inputs, state, tally);
    EXPECT_EQ(view.included, 5u);
    EXPECT_EQ(view.clips, 2u);
    EXPECT_EQ(view.trimmed, 2u);
    EXPECT_EQ(view.versionB, 2u);
    EXPECT_EQ(view.unavailable, 2u);
    EXPECT_EQ(view.preparing, 0u);  // the preparing RAW file is the unreadable one

    failures.clear();
    // Set by URL, so both places of the clip drop out: 5 − 2 = 3 remain, among them the RAW photo
    // twice, now counted as preparing since its failure is gone.
    state.checklist.setIncluded(clip.url, false);
    view = DeliverySheetModel::compute(inputs, state, tally);
    EXPECT_EQ(view.title, "Export 3 of 5");
    EXPECT_EQ(view.clips, 0u);
    EXPECT_EQ(view.versionB, 0u);
    EXPECT_EQ(view.preparing, 2u);
    EXPECT_EQ(view.notice.text, "Preparing 2 RAW photos\u2026");

    state.checklist.setIncluded(raw.url, false);
    view = DeliverySheetModel::compute(inputs, state, tally);
    EXPECT_EQ(view.title, "Export 1 of 5");
    EXPECT_EQ(view.subtitle, "c.jpg");
    // The one place left is index 2 of the full scope, not index 0 of what is included.
    EXPECT_EQ(view.thumbnail, std::optional<std::size_t>(2));
}

}  // namespace
}  // namespace kelmo
