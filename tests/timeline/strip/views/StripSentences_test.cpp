// The timeline strip's help texts, as the user reads them.
#include "timeline/strip/views/TimelineSoundRow.h"
#include "timeline/strip/views/TimelineStripContent.h"

#include <gtest/gtest.h>

#include "support/Sentences.h"

namespace kelmo {
namespace {

TEST(StripSentences, TheUserReadsEachAsWritten) {
    test::expectSentences({
        {TimelineSoundRow::kHelp, "Click to select and seek. Drag to move, or drag a selected edge to trim."},
        {TimelineStripContent::kCellHelp, "Click to seek, drag to reorder. Drag a blue edge to trim."},
    });
}

}  // namespace
}  // namespace kelmo
