#pragma once
// The pin and the viewer's tools on the canvas: the pin button of the tool row
// (labelled and enabled by the pin), the viewer tools last in that row, and the
// pinned still left of the picture while one is pinned. It holds no state beyond
// the widgets it placed.
#include <QObject>

namespace kelmo {

class CanvasView;
class ShotPin;
class Studio;
class ViewerTools;

// The pin button's face as the pin stands: its title, symbol, help and enabled state.
struct PinButtonFace {
    const char* title;
    const char* symbol;
    const char* help;
    const char* accessibleName;
    bool enabled;
    bool accent;  // the symbol in the accent colour (active), else white
};
PinButtonFace pinButtonFace(bool active, bool available);

class CanvasTools : public QObject {
    Q_OBJECT

public:
    CanvasTools(CanvasView& canvas, Studio& studio, ShotPin& pin);
    ViewerTools* tools() const { return tools_; }
    // Reads the pin again (done on every change of the pin and the studio).
    void refresh();

private:
    CanvasView& canvas_;
    Studio& studio_;
    ShotPin& pin_;
    ViewerTools* tools_;
};

}  // namespace kelmo
