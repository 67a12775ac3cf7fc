/*
 * Checks how the outcome of an export is told to the user and which written files may be shared.
 * The first half builds DeliveryResult values by hand and reads the title, symbol, summary and
 * buttons that ReceiptModel::of derives from them, without touching the disk. The second half
 * creates real files, links and folders in a scratch folder, because availability depends on what
 * is at the path when it is asked.
 */
#include "delivery/DeliveryReport.h"
#include "delivery/SharedExport.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/BoxWriter.h"

namespace kelmo {
namespace {

// Gives /x/out0.jpg, /x/out1.jpg and so on. The paths are only names, and another prefix keeps the
// files of an earlier run distinct from those of this one.
std::vector<Url> files(std::size_t count, const std::string& prefix = "out") {
    std::vector<Url> urls;
    for (std::size_t i = 0; i < count; ++i) urls.push_back(Url::fromFilePath("/x/" + prefix + std::to_string(i) + ".jpg"));
    return urls;
}
std::vector<Frame> frames(std::size_t count) {
    std::vector<Frame> items;
    for (std::size_t i = 0; i < count; ++i) items.push_back(Frame{Url::fromFilePath("/in/" + std::to_string(i) + ".jpg")});
    return items;
}

TEST(DeliveryReport, TitleSummaryAndButtonsByOutcome) {
    // An empty `summary` or `retry` means that the receipt shows no such line or button, which
    // differs from an empty string.
    struct Case {
        const char* what;
        DeliveryResult result;
        std::string title, symbol;
        std::optional<std::string> summary, retry;
        bool large;
    };
    // 3 saved and 2 failed make up the total of 5. The failures bring both a summary and a retry
    // button.
    DeliveryResult three;
    three.total = 5;
    three.saved = files(3);
    three.failed = frames(2);
    three.messages = {"a.jpg \u2014 bad", "b.jpg \u2014 bad"};
    DeliveryResult one;
    one.total = 1;
    one.saved = files(1);
    DeliveryResult failed;
    failed.total = 2;
    failed.failed = frames(2);
    DeliveryResult cancelled;
    cancelled.total = 6;
    cancelled.cancelled = true;
    cancelled.saved = files(2);
    cancelled.unfinished = frames(4);
    // `total` counts this run's 2 files only, while the title adds the 3 saved before: 3 + 2 = 5
    // files ready.
    DeliveryResult ready;
    ready.total = 2;
    ready.savedBefore = files(3, "before");
    ready.saved = files(2);
    // Copied from `ready`, so the 5 saved files stay and one failed and one unavailable file are
    // added. With files from before and a failure now, the title speaks of a retry.
    DeliveryResult again = ready;
    again.failed = frames(1);
    again.unavailable = 1;
    again.messages = {"c.jpg \u2014 bad"};
    const std::vector<Case> cases = {
        {"3 of 5", three, "Exported 3 of 5 files", "exclamationmark.triangle.fill", "3 saved  \u00b7  2 failed",
         "Retry failed", false},
        {"1 of 1", one, "Exported 1 of 1 file", "checkmark.circle.fill", std::nullopt, std::nullopt, true},
        {"failed", failed, "Export failed", "checkmark.circle.fill", std::nullopt, "Retry failed", false},
        {"cancelled", cancelled, "Export cancelled", "stop.circle", "2 saved  \u00b7  4 unfinished", "Resume 4", false},
        {"ready", ready, "5 files ready", "checkmark.circle.fill", std::nullopt, std::nullopt, true},
        {"retry finished", again, "Retry finished", "exclamationmark.triangle.fill",
         "5 saved  \u00b7  1 failed  \u00b7  1 unavailable", "Retry failed", false},
    };
    for (const Case& c : cases) {
        const ReceiptModel model = ReceiptModel::of(c.result);
        EXPECT_EQ(model.title, c.title) << c.what;
        // The free function and the model must agree on the title.
        EXPECT_EQ(deliveryTitle(c.result), c.title) << c.what;
        EXPECT_EQ(model.symbol, c.symbol) << c.what;
        EXPECT_EQ(model.summary, c.summary) << c.what;
        EXPECT_EQ(model.retryLabel, c.retry) << c.what;
        EXPECT_EQ(model.largeControls, c.large) << c.what;
    }
    EXPECT_TRUE(ReceiptModel::of(failed).shared.empty());
    // Messages are joined by a blank line, in the order in which they were recorded.
    EXPECT_EQ(ReceiptModel::of(three).attention, std::optional<std::string>("a.jpg \u2014 bad\n\nb.jpg \u2014 bad"));
    // The shared files run from the earlier runs' to this run's.
    const ReceiptModel readyModel = ReceiptModel::of(ready);
    // An ASSERT, because front() and back() below are undefined on an empty vector.
    ASSERT_EQ(readyModel.shared.size(), 5u);
    EXPECT_EQ(readyModel.shared.front(), ready.savedBefore.front());
    EXPECT_EQ(readyModel.shared.back(), ready.saved.back());
    // The resume count holds the failed files too.
    cancelled.failed = frames(1);
    // The table holds its own copy of `cancelled`, so this late change does not reach the case
    // above. 1 failed + 4 unfinished = 5.
    EXPECT_EQ(ReceiptModel::of(cancelled).retryLabel, std::optional<std::string>("Resume 5"));
}

TEST(DeliveryReport, TheFolderReadsAsAPath) {
    DeliveryResult result;
    result.folder = Url::fromFilePath("/home/me/Trip photos/Exports", true);
    // A URL writes the spaces of this folder as %20. The receipt must show the decoded path.
    EXPECT_EQ(ReceiptModel::of(result).folderPath.find("%20"), std::string::npos);
}

TEST(SharedExport, OffersTheSixExtensionsAsTheirKind) {
    using T = SharedExport::ContentType;
    // The extension alone decides, in either case, and no file has to exist. An .m4v has no kind
    // here, although the export sheet counts it as a clip.
    const std::vector<std::pair<std::string, std::optional<T>>> cases = {
        {"a.jpg", T::jpeg}, {"a.JPEG", T::jpeg}, {"a.tif", T::tiff},         {"a.tiff", T::tiff},
        {"a.mov", T::quickTimeMovie}, {"a.mp4", T::mpeg4Movie}, {"a.m4v", std::nullopt}, {"a.png", std::nullopt},
    };
    for (const auto& [name, type] : cases)
        EXPECT_EQ(SharedExport{Url::fromFilePath("/x/" + name)}.contentType(), type) << name;
}

TEST(SharedExport, RefusesWhatIsNoLongerTheExport) {
    test::ScratchFolder folder;
    const Url good = folder.write("good.jpg", std::string_view("jpeg bytes"));
    const Url empty = folder.write("empty.jpg", std::string_view(""));
    const Url linked = Url::fromFilePath(folder.pathOf("link.jpg"));
    std::filesystem::create_symlink(good.path(), linked.path());
    // Only the path is made and no file is ever written there, as if the export had been moved
    // away.
    const Url moved = Url::fromFilePath(folder.pathOf("moved.mp4"));
    std::filesystem::create_directory(folder.pathOf("sub"));
    // x.jpg itself will be a regular file with content. Only its parent folder is a symbolic link,
    // and that alone must make it unavailable.
    const Url underLink = Url::fromFilePath(folder.pathOf("sublink") + "/x.jpg");
    std::filesystem::create_symlink(folder.pathOf("sub"), folder.pathOf("sublink"));
    std::filesystem::copy_file(good.path(), folder.pathOf("sub") + "/x.jpg");
    // Exists and has content, but its extension is none of those offered, so the list below drops
    // it.
    const Url other = folder.write("notes.txt", std::string_view("text"));

    EXPECT_TRUE(SharedExport{good}.isAvailable());
    EXPECT_FALSE(SharedExport{empty}.isAvailable());
    EXPECT_FALSE(SharedExport{linked}.isAvailable());
    EXPECT_FALSE(SharedExport{moved}.isAvailable());
    EXPECT_FALSE(SharedExport{underLink}.isAvailable());
    // Filters a mixed list down to the one usable file.
    EXPECT_EQ(shareableExports({empty, good, linked, moved, underLink, other}), std::vector<Url>{good});
    EXPECT_TRUE(shareableExports({empty, linked, moved}).empty());
    EXPECT_EQ(shareHelp(1), "Share the exported file");
    EXPECT_EQ(shareHelp(12), "Share all 12 exported files");
}

}  // namespace
}  // namespace kelmo
