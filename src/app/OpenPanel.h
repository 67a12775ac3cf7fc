#pragma once
// The open panel the studio asks for (its title, prompt, whether folders and several
// items may be chosen, the allowed extensions), shown modally over the window.
#include <vector>

#include "platform/core/Url.h"
#include "studio/Studio.h"

class QWidget;

namespace kelmo {

// The chosen files and folders, in the panel's order; empty when cancelled.
std::vector<Url> runOpenPanel(QWidget* parent, const Studio::OpenPanelRequest& request);

}  // namespace kelmo
