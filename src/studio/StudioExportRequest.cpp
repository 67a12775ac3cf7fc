// Opening the export sheet on the shots it starts with.
#include "studio/Studio.h"

namespace kelmo {

void Studio::presentExport(bool setWide, bool wholeSet, bool picks) {
    // An export report still shown is dismissed first.
    if (album_.items.empty() || busy_ || view_.presentExport() || receipt_) return;
    ExportScope scope = ExportScope::current;
    if (picks) {
        if (pickCount() == 0) return;
        scope = ExportScope::picks;
    } else if (setWide && album_.items.size() >= 2) {
        if (view_.choosing() && !wholeSet)
            scope = view_.marked().size() > 1 ? ExportScope::selection : ExportScope::current;
        else
            scope = ExportScope::entireSet;
    }
    stopPlayback(true);
    view_.setScope(scope);
    view_.setPresentExport(true);
}

}  // namespace kelmo
