#pragma once
// The one look of a segmented picker: a row of joined buttons on a faint track with a
// hairline, only the outer ends rounded, the chosen segment filled lighter and every
// label white (dimmed while disabled). Every segmented picker of the views takes its
// buttons' style from here.
#include <QString>

class QAbstractButton;

namespace kelmo {

// The style sheet of the segment at `index` of `count` (its ends and its inner edge).
QString segmentStyleSheet(int index, int count);
// Gives `button` that style; it stays a checkable button of its exclusive group.
void styleSegment(QAbstractButton& button, int index, int count);

}  // namespace kelmo
