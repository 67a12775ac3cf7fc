#pragma once
// Show in Files: the one way the program shows a file in the file manager.
#include "platform/core/Url.h"

namespace kelmo {

// Asks the file manager over D-Bus (org.freedesktop.FileManager1.ShowItems) to show
// the file selected; when no file manager answers, opens the folder that holds it.
// The file goes as an argument of the call, never through a shell. Returns at once.
void revealInFiles(const Url& file);

}  // namespace kelmo
