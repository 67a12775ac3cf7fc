/*
 * Turns a relink request, and the folder chosen for it, into the wording and settings of the
 * relink dialogs. The count and name helpers feed both the folder panel and the review alert, so
 * the two phrase the same request alike. Errors take a separate path through errorDescription,
 * which reduces an exception to one text for the folder alert.
 */
#include "projects/RelinkTexts.h"

#include "platform/core/CanonicalText.h"
#include "platform/core/Problem.h"

namespace kelmo {

// Only 1 is singular, so 0 gives "0 files".
std::string relinkFileCount(std::size_t count) {
    return count == 1 ? "1 file" : std::to_string(count) + " files";
}

std::string relinkShortNameList(const OriginalRelink::Request& request) {
    std::string list;
    // Stops after two names: with a.jpg, b.jpg and c.jpg the list names a.jpg and b.jpg, and the
    // panel's file count tells the rest. No originals give an empty string.
    for (std::size_t i = 0; i < request.originals.size() && i < 2; ++i) {
        if (i > 0) list += " and ";
        list += "\u201C" + request.originals[i].lastPathComponent() + "\u201D";
    }
    return list;
}

OpenPanel originalsFolderPanel(const OriginalRelink::Request& request) {
    OpenPanel panel;
    panel.title = "Find Original Photos and Videos";
    panel.message = "Choose the folder containing " + relinkShortNameList(request) + ". Kelmo will check " +
                    relinkFileCount(request.originals.size()) + " from \u201C" + request.folder.path() +
                    "\u201D. Only choose a folder you trust.";
    panel.prompt = "Check Folder";
    panel.files = false;
    panel.folders = true;
    panel.multiple = false;
    panel.createFolders = false;
    panel.resolvesLinks = false;
    return panel;
}

RelinkReview relinkReview(const OriginalRelink::Request& request, const Url& chosen) {
    RelinkReview review;
    const std::string saved = request.folder.path();
    // The chosen URL is standardized first, and the paths are then compared under canonical
    // equivalence, so an accent stored composed or decomposed does not make the saved folder look
    // like another one.
    review.sameFolder = canonicallyEqual(standardizedFileURL(chosen).path(), saved);
    const std::string count = relinkFileCount(request.originals.size());
    review.message = review.sameFolder ? "Use " + count + " in this folder?" : "Relink " + count + "?";
    review.information = "Check that these are your originals. Matching filenames alone can\u2019t confirm that.";
    if (!review.sameFolder) review.information += " Use Save As to keep the new links in a project copy.";
    if (!review.sameFolder) review.details += "Saved folder\n" + saved + "\n\n";
    review.details += "Selected folder\n" + chosen.path() + "\n\n";
    // The newline goes before each name but the first, which leaves no blank line at the end.
    for (std::size_t i = 0; i < request.originals.size(); ++i) {
        if (i > 0) review.details += "\n";
        review.details += request.originals[i].lastPathComponent();
    }
    review.confirm = review.sameFolder ? "Use Originals" : "Relink Originals";
    return review;
}

FolderProblemAlert folderProblemAlert(const std::exception_ptr& error) {
    FolderProblemAlert alert;
    alert.information = errorDescription(error);
    return alert;
}

std::string errorDescription(const std::exception_ptr& error) {
    // std::rethrow_exception requires a non-null pointer, so this test has to come before the try
    // block.
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const Problem& problem) {
        // A Problem without a message yields empty text.
        return problem.message().value_or("");
    } catch (const std::exception& other) {
        return other.what();
    } catch (...) {
        return {};
    }
}

}  // namespace kelmo
