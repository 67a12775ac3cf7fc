#pragma once
// The sheets a subsystem's views offer: each registers what builds the content of
// its kind of sheet from the studio, and the window's sheet host builds it inside the
// dialog it presents when the state asks for that sheet.
#include <functional>
#include <map>

class QDialog;
class QWidget;

namespace kelmo {

class Studio;

enum class SheetKind { timeline, lutBrowser, shot, shoot, trim, crop, masks, noise, help, exportSheet, receipt };

class SheetRegistry {
public:
    // Builds a sheet's content inside the dialog; it may return nothing, for a sheet
    // whose state is not there (a trim without its clip): the sheet is then empty.
    using Factory = std::function<QWidget*(Studio& studio, QDialog& sheet)>;

    void registerSheet(SheetKind kind, Factory factory);
    // What builds the sheet of `kind`; none when no view registered it.
    const Factory* factory(SheetKind kind) const;

private:
    std::map<SheetKind, Factory> factories_;
};

}  // namespace kelmo
