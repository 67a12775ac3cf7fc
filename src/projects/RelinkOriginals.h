#pragma once
// The step of opening a project that makes sure what the document refers to can be
// read before it is installed: access is regained from the stored grants, moved
// originals are relinked with the user's help, unreadable linked LUTs are asked for
// once, and every folder and file the user chose on the way is remembered, so that
// the next opening needs no question. Linked LUTs are never relinked: one that
// stays unreadable at its saved path ends the opening.
#include <vector>

#include "platform/dispatch/Cancellation.h"
#include "platform/dispatch/Executor.h"
#include "platform/files/SafeFile.h"
#include "projects/AccessPanels.h"
#include "projects/FileAccess.h"
#include "projects/OriginalRelink.h"
#include "projects/Session.h"

namespace kelmo {

inline constexpr const char* kLinkedLUTsUnreadable =
    "Restore the linked LUTs in their original locations, then open the project again.";

// What regaining access uses of the program around it.
struct RelinkEnvironment {
    MainExecutor* main = nullptr;   // required: the grants and every dialog live there
    FileAccess* access = nullptr;   // required
    OriginalRelink::Dialogs dialogs;
    OpenPanelRunner panel;          // the "Allow Access to Linked LUTs" panel
    ReadableTest readable = isReadableFile;
};

// The document to install: `document` with moved originals pointed at their new
// files (unchanged when nothing had to be relinked). Fails with the relink's own
// Problem, with kLinkedLUTsUnreadable, or with Cancelled (a dialog, the LUT panel or
// the token); a failure remembers nothing. Runs its file-system work on the calling
// thread, meant to be a worker; the grants and the dialogs are handled on the main
// thread, which it waits for.
Session relinkOriginals(const Session& document, const RelinkEnvironment& environment,
                        const CancellationToken& cancel = CancellationToken::none());

}  // namespace kelmo
