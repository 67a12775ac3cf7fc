#pragma once
// Where the Denoise sheet meets the window: its content for the sheet host.
namespace kelmo {

class Kelmo;
class SheetRegistry;

// Registers the Denoise sheet: the current shot's snapshot, or an empty sheet without one.
void registerDenoiseSheet(SheetRegistry& host);

}  // namespace kelmo
