#pragma once
// The undo rule of one labelled slider row of the timeline inspector: a whole slider
// drag is one undo step, each keyboard or accessibility step and each value typed in
// the row's field is a step of its own. The row's widget keeps one of these across
// rebuilds of the panel so that a drag in progress keeps its state.
#include <optional>
#include <string_view>

namespace kelmo {

struct SliderRange {
    double lower = 0;
    double upper = 1;
    friend bool operator==(const SliderRange&, const SliderRange&) = default;
};

struct CanvasSliderRule {
    bool editing = false;            // a drag of the slider is in progress
    bool committedThisDrag = false;  // that drag already sent a change

    // The slider moved from `current` to `next`: none when the value did not change;
    // otherwise the new-undo-step flag to send with `next` (false only for the later
    // changes of one drag).
    std::optional<bool> slid(double current, double next);

    // A drag starts (true) or ends (false).
    void setEditing(bool on);

    // A value committed in the field, clamped into `range`: below it or not a number
    // gives the lower bound, above it the upper bound. Always sent as a new step.
    static double clampField(double value, SliderRange range);
};

// The number typed in a row's field: decimal text with an optional sign and fraction,
// surrounding spaces allowed; none for anything else (which the row commits as the
// lower bound). `decimalPoint` is the user's locale's separator; "." is always taken.
std::optional<double> parseSliderField(std::string_view text, char decimalPoint = '.');

}  // namespace kelmo
