#pragma once
// Where the help sheet meets the window: its content for the sheet host. The shell
// opens it through its "Ask Kelmo…" command (Kelmo::openHelp).
namespace kelmo {

class SheetRegistry;

// Registers the "Ask Kelmo" sheet, asking the machine's on-device language model.
void registerHelpSheet(SheetRegistry& host);

}  // namespace kelmo
