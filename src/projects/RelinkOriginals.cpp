/*
 * Runs the access steps in a fixed order, working on the calling thread and hopping to the main
 * executor for grants and the LUT panel. The relinked document passes from the second step to the
 * return value, while the chosen folders and LUT files gather in one list for the last step.
 * Failures leave as exceptions, so the grants are stored only after the checks before them have
 * passed.
 */
#include "projects/RelinkOriginals.h"

#include <algorithm>

#include "platform/core/Problem.h"
#include "platform/dispatch/MainCall.h"

namespace kelmo {

namespace {

bool allReadable(const LUTTable& luts, const ReadableTest& readable) {
    return std::all_of(luts.begin(), luts.end(),
                       [&](const auto& link) { return readable(link.second.path()); });
}

}  // namespace

Session relinkOriginals(const Session& document, const RelinkEnvironment& environment,
                        const CancellationToken& cancel) {
    MainExecutor& main = *environment.main;
    FileAccess* access = environment.access;
    const ReadableTest readable = environment.readable;

    // Must come first, so that the readability tests below already see the regained access.
    callOnMain<void>(main, cancel, [access, document, readable] { access->restoreOriginalsAccess(document, readable); });

    OriginalRelink::Result relinked =
        OriginalRelink::relink(document, environment.dialogs, main, {readable, cancel});

    // Linked LUTs: one panel however many are unreadable, and all must be readable after it.
    const std::vector<Url> chosenLUTs =
        callOnMain<std::vector<Url>>(main, cancel, [luts = relinked.document.luts, panel = environment.panel, readable] {
            // An empty table passes as well, since all_of is true for an empty range.
            if (allReadable(luts, readable)) return std::vector<Url>{};
            if (!panel) throw Cancelled{};
            std::vector<Url> chosen = panel(linkedLUTsAccessPanel());  // throws Cancelled
            if (chosen.empty()) throw Cancelled{};
            if (!allReadable(luts, readable)) throw Problem(kLinkedLUTsUnreadable);
            return chosen;
        });
    throwIfCancelled(cancel);

    std::vector<Url> grants = std::move(relinked.folders);
    grants.insert(grants.end(), chosenLUTs.begin(), chosenLUTs.end());
    if (!grants.empty())
        callOnMain<void>(main, cancel, [access, grants] { access->rememberFileAccess(grants, false); });
    // A member of a local is not moved implicitly on return; without std::move the document would
    // be copied.
    return std::move(relinked.document);
}

}  // namespace kelmo
