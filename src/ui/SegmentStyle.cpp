/*
 * Builds a segment's style sheet from its position in the row and applies it to a button made
 * checkable, since the chosen look hangs on the :checked state.
 */
#include "ui/SegmentStyle.h"

#include <QAbstractButton>

namespace kelmo {

QString segmentStyleSheet(int index, int count) {
    // A row of one is both first and last, so all its corners are rounded; in a row of three,
    // index 1 is neither and gets 0px corners and no left border.
    const bool first = index == 0;
    const bool last = index + 1 >= count;
    const QString left = first ? QStringLiteral("6px") : QStringLiteral("0px");
    const QString right = last ? QStringLiteral("6px") : QStringLiteral("0px");
    // Joined segments share one hairline: each but the first leaves out its left one.
    const QString join = first ? QString() : QStringLiteral(" border-left: none;");
    // The :checked:disabled rule names two states and so outranks the later :disabled one: a
    // disabled chosen segment keeps the fill of 36 but takes the dimmed text.
    return QStringLiteral(
               "QAbstractButton { color: white; background: rgba(255,255,255,18);"
               " border: 1px solid rgba(255,255,255,46);%3 padding: 3px 12px;"
               " border-top-left-radius: %1; border-bottom-left-radius: %1;"
               " border-top-right-radius: %2; border-bottom-right-radius: %2; }"
               "QAbstractButton:hover:!checked { background: rgba(255,255,255,30); }"
               "QAbstractButton:checked { background: rgba(255,255,255,66); }"
               "QAbstractButton:checked:disabled { background: rgba(255,255,255,36); }"
               "QAbstractButton:disabled { color: rgba(255,255,255,90); background: rgba(255,255,255,8); }")
        .arg(left, right, join);
}

void styleSegment(QAbstractButton& button, int index, int count) {
    button.setCheckable(true);
    button.setStyleSheet(segmentStyleSheet(index, count));
}

}  // namespace kelmo
