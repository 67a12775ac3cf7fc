#pragma once
// Registers the trim sheet with the window's sheet host: its content is a TrimStudio
// with a clip player of its own, built when the studio has the clip's snapshot and
// decoded source (else the sheet stays empty).
namespace kelmo {

class SheetRegistry;

void registerTrimSheet(SheetRegistry& host);

}  // namespace kelmo
