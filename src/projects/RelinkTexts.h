#pragma once
// What the three relink dialogs say, built from the request: plain functions, so
// the texts are tested without a window and the application only lays them out.
#include <cstddef>
#include <exception>
#include <string>

#include "projects/AccessPanels.h"
#include "projects/OriginalRelink.h"

namespace kelmo {

// "1 file", otherwise the count in plain digits and " files" ("1250 files").
std::string relinkFileCount(std::size_t count);
// The first two originals' names, each in curly quotes, joined with " and " (only
// the first when there is one).
std::string relinkShortNameList(const OriginalRelink::Request& request);

// The panel that asks for the folder holding the request's originals now:
// "Find Original Photos and Videos", folders only, one at a time, no new folder,
// links not resolved, "Check Folder".
OpenPanel originalsFolderPanel(const OriginalRelink::Request& request);

// The review alert for the files found in `chosen`.
struct RelinkReview {
    bool sameFolder = false;  // the saved folder was chosen again
    std::string message;      // "Use 5 files in this folder?" or "Relink 5 files?"
    std::string information;  // the check sentence, and the Save As sentence for another folder
    std::string details;      // the folder blocks and the file names, for the scrolling text
    std::string confirm;      // "Use Originals" or "Relink Originals" (the default button)
    std::string cancel = "Cancel";
    std::string detailsLabel = "Folders and matching files";  // the text's accessibility label
};
RelinkReview relinkReview(const OriginalRelink::Request& request, const Url& chosen);

// The alert for a folder that does not fit: its message, its information (the
// error's own sentence) and its two buttons.
struct FolderProblemAlert {
    std::string message = "Check the folder of originals";
    std::string information;
    std::string retry = "Choose Another Folder";  // the default button
    std::string cancel = "Cancel";
};
FolderProblemAlert folderProblemAlert(const std::exception_ptr& error);

// The user-facing description of an error: a Problem's sentence, another error's
// own text, or nothing.
std::string errorDescription(const std::exception_ptr& error);

}  // namespace kelmo
