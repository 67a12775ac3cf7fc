/*
 * Decides when a slider change opens a new undo step, and reads and bounds the numbers typed
 * beside the slider. `setEditing` marks both ends of a drag and clears the flag that `slid` sets,
 * so the first change of a drag opens a step and the later ones join it.
 */
#include "timeline/strip/CanvasSliderRule.h"

#include <charconv>
#include <cmath>
#include <string>

namespace kelmo {

std::optional<bool> CanvasSliderRule::slid(double current, double next) {
    // Returns before the flag is touched, so an unmoved slider does not use up the drag's first
    // step. A drag through 0.2, 0.3, 0.3, 0.4 gives true, none, false.
    if (next == current) return std::nullopt;
    const bool newStep = !(editing && committedThisDrag);
    committedThisDrag = true;
    return newStep;
}

void CanvasSliderRule::setEditing(bool on) {
    editing = on;
    committedThisDrag = false;
}

double CanvasSliderRule::clampField(double value, SliderRange range) {
    // The negated test is also true for NaN, which `value < range.lower` would let through.
    if (!(value >= range.lower)) return range.lower;
    if (value > range.upper) return range.upper;
    return value;
}

std::optional<double> parseSliderField(std::string_view text, char decimalPoint) {
    const auto notSpace = [](char c) { return c != ' ' && c != '\t' && c != '\n' && c != '\r'; };
    while (!text.empty() && !notSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && !notSpace(text.back())) text.remove_suffix(1);
    std::string plain(text);
    // With a comma as separator "1,5" becomes "1.5", while "1.234,5" becomes "1.234.5" and fails
    // the end check below.
    if (decimalPoint != '.')
        for (char& c : plain)
            if (c == decimalPoint) c = '.';
    std::string_view digits = plain;
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
        // `from_chars` takes a minus but no plus, so the plus is removed by hand; without this
        // test "+-5" would read as -5.
        if (!digits.empty() && digits.front() == '-') return std::nullopt;
    }
    if (digits.empty()) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                              std::chars_format::fixed);
    // Fixed format stops at the "e" of "1e3", so the end check refuses exponents and trailing
    // text. The finite check refuses "inf" and "nan", which `from_chars` accepts.
    if (error != std::errc{} || end != digits.data() + digits.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace kelmo
