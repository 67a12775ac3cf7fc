#pragma once
// Where the camera panel and the Denoise sheet meet the window: the Denoise sheet's
// content for the sheet host, and a column that shows the camera panel while the
// current shot is a clip, for the inspector's place until the inspector hosts the
// panel itself.
class QWidget;

namespace kelmo {

class Kelmo;
class SheetHost;

// Registers the Denoise sheet: the current shot's snapshot, or an empty sheet without one.
void registerDenoiseSheet(SheetHost& host);
// The camera panel in a column of its own, hidden unless the current shot is a clip.
QWidget* makeCameraPanelColumn(Kelmo& kelmo);

}  // namespace kelmo
