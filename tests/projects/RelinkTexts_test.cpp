// What the relink dialogs say for one, two, five and 1250 originals, for the saved
// folder chosen again and for another folder.
#include "projects/RelinkTexts.h"

#include "platform/core/Problem.h"

#include <gtest/gtest.h>

namespace kelmo {
namespace {

using OriginalRelink::Request;

// Builds a request from paths alone, with no files on disk, since the texts depend just on names
// and counts. Numbering starts at 1: requestOf("/Shoot", 2) holds /Shoot/IMG_1.jpg and
// /Shoot/IMG_2.jpg, in that order.
Request requestOf(const std::string& folder, std::size_t count) {
    Request request{Url::fromFilePath(folder, true), {}};
    for (std::size_t i = 0; i < count; ++i)
        request.originals.push_back(Url::fromFilePath(folder + "/IMG_" + std::to_string(i + 1) + ".jpg"));
    return request;
}

TEST(RelinkTexts, TheFolderPanelNamesTwoFilesCountsAllAndQuotesTheSavedFolder) {
    struct Case {
        std::size_t count;
        const char* message;
    };
    // One and two files are all named. From there the names stop at two while the count goes on,
    // so 5 and 1250 differ in the number alone. The singular "1 file" appears for a count of one.
    const Case cases[] = {
        {1, "Choose the folder containing \u201CIMG_1.jpg\u201D. Kelmo will check 1 file from \u201C/Shoot\u201D. "
            "Only choose a folder you trust."},
        {2, "Choose the folder containing \u201CIMG_1.jpg\u201D and \u201CIMG_2.jpg\u201D. Kelmo will check 2 files "
            "from \u201C/Shoot\u201D. Only choose a folder you trust."},
        {5, "Choose the folder containing \u201CIMG_1.jpg\u201D and \u201CIMG_2.jpg\u201D. Kelmo will check 5 files "
            "from \u201C/Shoot\u201D. Only choose a folder you trust."},
        {1250, "Choose the folder containing \u201CIMG_1.jpg\u201D and \u201CIMG_2.jpg\u201D. Kelmo will check 1250 "
               "files from \u201C/Shoot\u201D. Only choose a folder you trust."},
    };
    for (const Case& c : cases) {
        const OpenPanel panel = originalsFolderPanel(requestOf("/Shoot", c.count));
        EXPECT_EQ(panel.message, c.message) << c.count;
        EXPECT_EQ(panel.title, "Find Original Photos and Videos");
        EXPECT_EQ(panel.prompt, "Check Folder");
        EXPECT_TRUE(!panel.files && panel.folders && !panel.multiple && !panel.createFolders && !panel.resolvesLinks);
    }
    EXPECT_EQ(relinkFileCount(0), "0 files");
    EXPECT_EQ(relinkFileCount(1), "1 file");
    // Large counts are written without a thousands separator.
    EXPECT_EQ(relinkFileCount(20'000), "20000 files");
}

TEST(RelinkTexts, TheReviewSaysUseForTheSavedFolderAndRelinkForAnother) {
    struct Case {
        std::size_t count;
        const char* chosen;
        bool same;
        const char* message;
    };
    // The saved folder is /Shoot throughout. A trailing slash and the steps "." and "Day/.." drop
    // out before the comparison, so /Shoot/./Day/.. is still the same folder, while /Disk/Shoot is
    // another one although its last component matches.
    const Case cases[] = {
        {1, "/Shoot", true, "Use 1 file in this folder?"},
        {5, "/Shoot/", true, "Use 5 files in this folder?"},
        {5, "/Shoot/./Day/..", true, "Use 5 files in this folder?"},
        {1, "/Disk/Shoot", false, "Relink 1 file?"},
        {2, "/Disk/Shoot", false, "Relink 2 files?"},
        {5, "/Disk/Shoot", false, "Relink 5 files?"},
        {1250, "/Disk/Shoot", false, "Relink 1250 files?"},
    };
    for (const Case& c : cases) {
        const Request request = requestOf("/Shoot", c.count);
        const Url chosen = Url::fromFilePath(c.chosen, true);
        const RelinkReview review = relinkReview(request, chosen);
        EXPECT_EQ(review.sameFolder, c.same) << c.chosen;
        EXPECT_EQ(review.message, c.message);
        EXPECT_EQ(review.confirm, c.same ? "Use Originals" : "Relink Originals");
        EXPECT_EQ(review.cancel, "Cancel");
        EXPECT_EQ(review.detailsLabel, "Folders and matching files");
        const std::string check = "Check that these are your originals. Matching filenames alone can\u2019t confirm that.";
        // The hint about Save As appears just when the links change; using the saved folder again
        // leaves the document's links as they were.
        EXPECT_EQ(review.information, c.same ? check : check + " Use Save As to keep the new links in a project copy.");
        std::string names;
        // Unlike the folder panel, the review lists all the names, one per line in request order,
        // with a line break between names and none at the end. For 1250 originals that makes 1250
        // lines.
        for (std::size_t i = 0; i < c.count; ++i) names += (i ? "\n" : "") + request.originals[i].lastPathComponent();
        const std::string selected = "Selected folder\n" + chosen.path() + "\n\n";
        // The saved folder gets its own section just when another folder was chosen; otherwise the
        // details begin with the selected one.
        EXPECT_EQ(review.details, (c.same ? "" : "Saved folder\n/Shoot\n\n") + selected + names) << c.chosen;
    }
    // The selected folder is shown as chosen, not standardized.
    EXPECT_NE(relinkReview(requestOf("/Shoot", 1), Url::fromFilePath("/Shoot/./x/..", true)).details.find("/Shoot/./x/.."),
              std::string::npos);
    // Canonically equal spellings of the saved folder are the same folder.
    EXPECT_TRUE(relinkReview(requestOf("/Caf\xC3\xA9", 1), Url::fromFilePath("/Cafe\xCC\x81", true)).sameFolder);
}

TEST(RelinkTexts, TheProblemAlertShowsTheErrorsOwnSentence) {
    // The error is handed over as an exception pointer, so the alert has to rethrow it internally
    // to reach the sentence. The headline and the buttons stay the same whatever went wrong.
    const FolderProblemAlert problem = folderProblemAlert(std::make_exception_ptr(Problem(OriginalRelink::kSameFile)));
    EXPECT_EQ(problem.message, "Check the folder of originals");
    EXPECT_EQ(problem.information, OriginalRelink::kSameFile);
    EXPECT_EQ(problem.retry, "Choose Another Folder");
    EXPECT_EQ(problem.cancel, "Cancel");
    const std::string denied =
        "The folder \u201CShoot\u201D couldn\u2019t be opened because you don\u2019t have permission to view its contents.";
    // A folder error carries both an error number and a sentence. The alert shows the sentence,
    // which names the folder, and not a general text for EACCES.
    EXPECT_EQ(folderProblemAlert(std::make_exception_ptr(OriginalRelink::FolderError(EACCES, denied))).information,
              denied);
    // Rethrowing a null exception pointer is undefined behaviour, so null has to be caught first
    // and gives an empty text.
    EXPECT_EQ(errorDescription(nullptr), "");
}

}  // namespace
}  // namespace kelmo
