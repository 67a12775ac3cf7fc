#pragma once
// The editor's two open panels, "Add audio at the playhead" and "Locate …", as
// QFileDialogs whose filter accepts the sound extensions in any letter case (a
// native dialog may match patterns case by case, so each letter offers both).
#include <QString>

#include <optional>
#include <vector>

#include "platform/core/Url.h"

class QWidget;

namespace kelmo {

// "Audio (*.[mM][pP]3 *.[wW][aA][vV] …)": the 13 sound extensions, each letter in either case.
QString soundFileFilter();
// The files chosen in the add panel (empty when cancelled).
std::vector<Url> chooseAudioFiles(QWidget* parent);
// The replacement chosen for a recording, or none.
std::optional<Url> locateRecording(QWidget* parent, const Url& recording);

}  // namespace kelmo
