#pragma once
// What assistive technology finds in the strip: the ruler ("Scrub timeline", its value
// the playhead's time, adjustable by a second), one element per cut cell in the
// window ("Clip 3, Harbour.mov", its length, pressing it selects the cut), the two
// trim handles of the current cut (adjustable by one frame), and each sound lane (its
// role and file, where it lies, pressing it selects and seeks, and "Move to start").
class QAccessibleInterface;
class QObject;
class QString;

namespace kelmo {

// Installs the factory that makes these interfaces; the strip calls it once.
void installTimelineStripAccessibility();

}  // namespace kelmo
