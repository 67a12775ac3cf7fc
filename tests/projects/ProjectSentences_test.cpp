// The sentences with which projects and their originals are refused, as the user reads them.
#include "projects/ProjectMessages.h"
#include "projects/OriginalRelink.h"
#include "projects/RelinkOriginals.h"

#include <gtest/gtest.h>

#include "support/Sentences.h"

namespace kelmo {
namespace {

// Other tests compare refusals with these constants, so they would still pass if a sentence were
// reworded by accident. Here each constant stands beside its full text, which makes a change of
// wording a deliberate edit in two places.
TEST(ProjectSentences, TheUserReadsEachAsWritten) {
    // The constants come from three headers: the messages namespace for opening and saving,
    // OriginalRelink for finding moved originals, and kLinkedLUTsUnreadable on its own. A sentence
    // added to one of them is covered only once it has a row here. The literals must match to the
    // byte, punctuation included: kFolderNotDirect has a typographic apostrophe in "can’t", and a
    // plain one typed in its place would be a different string.
    test::expectSentences({
        {messages::kProjectMoved, "The project moved or is unavailable. Save a copy to keep your edits."},
        {messages::kChooseLocalProject, "Choose a local Kelmo project."},
        {messages::kChooseNewProjectFile, "Choose a new Kelmo project file."},
        {messages::kTooLargeToSave, "This shoot is too large to save."},
        {messages::kChangedOutside, "The project changed outside Kelmo. Save a copy to keep both versions."},
        {messages::kChooseValidProject, "Choose a valid .kelmo or .kelmo.json project."},
        {messages::kTooMuch, "This project has too many shots, edits, audio tracks, masks or linked LUTs."},
        {messages::kInvalidFileLink, "A saved file link is invalid. Choose another shoot."},
        {messages::kInvalidShot, "Invalid or duplicate shot in saved shoot."},
        {messages::kInvalidTimeline, "This timeline contains an invalid edit or references a missing clip."},
        {messages::kInvalidCanvas, "This project has an invalid canvas or video layer."},
        {messages::kInvalidMix, "This project has an invalid timeline mix."},
        {messages::kReservedLUTName, "A saved LUT uses an invalid or reserved name."},
        {messages::kInvalidGrade, "This shoot contains an invalid grade or a missing LUT."},
        {messages::kInvalidCrop, "Invalid crop in saved shoot."},
        {OriginalRelink::kInvalidOriginal, "Invalid or duplicate original in project."},
        {OriginalRelink::kUnsafeFilename, "An original has an unsafe filename. Restore it to its original location."},
        {OriginalRelink::kCapitalization,
         "Two saved filenames differ only in capitalization. Restore them to the original folder."},
        {OriginalRelink::kChangedDuringReview, "An original changed during review. Open the project again."},
        {OriginalRelink::kFolderNotDirect,
         "Choose the folder containing the originals directly. Aliases and symbolic links can’t be used."},
        {OriginalRelink::kDuplicateNames,
         "This folder contains multiple files with the same name. Choose a folder with only one match per shot."},
        {OriginalRelink::kSameFile,
         "Two shots would use the same file. Choose a separate folder for each set of originals."},
        {kLinkedLUTsUnreadable, "Restore the linked LUTs in their original locations, then open the project again."},
    });
}

}  // namespace
}  // namespace kelmo
