/*
 * Turns grade differences, snapshot flags and prompt text into the wording a sheet shows.
 * adjustmentLines compares two grades and adjustmentsLabel shortens such a list for a button,
 * while summaryHint picks a sentence and relies on trimmedPrompt to tell a blank prompt from a
 * written one. Numbers in the adjustment lines go through std::to_chars, so they read the same
 * whatever the locale.
 */
#include "assist/VisualGradeSheet.h"

#include "assist/GradeSlider.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "records/FileKinds.h"

namespace kelmo {
namespace {

// printf's %+.Nf without the locale: std::to_chars always writes a '.'.
std::string signedFixed(double value, int digits) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, digits);
    // A number too long for the buffer gives an empty text, which then gets no sign either.
    std::string text(buffer, ec == std::errc() ? end : buffer);
    if (!text.empty() && text.front() != '-') text.insert(text.begin(), '+');
    // A value that rounds to zero from below keeps its minus, as printf does.
    return text;
}

std::string wholeNumber(double value) {
    // Comes before the cast, because converting NaN or an infinity to an integer is undefined.
    if (!std::isfinite(value)) value = 0;
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(std::round(value)));
    return std::string(buffer, ec == std::errc() ? end : buffer);
}

}  // namespace

std::optional<double> strengthForDrag(double x, double width) { return gradeSliderValue(x, width, true); }

std::vector<std::string> adjustmentLines(const Grade& b, const Grade& c) {
    std::vector<std::string> lines;
    const bool mixDiffers = !(b.mix == c.mix);  // a mix that is not a number differs
    // Clean is listed when the look changes but shows no percentage, and two Clean grades with
    // different mixes give no line. Honey with a mix of 0.16 reads "Honey 16%".
    if (b.look != c.look || (b.look != "Clean" && mixDiffers))
        lines.push_back(b.look == "Clean" ? std::string("Clean") : b.look + " " + wholeNumber(b.mix * 100) + "%");
    // Smaller changes would read as +0.00; a NaN difference fails the test and gives no line.
    if (const double d = b.exposure - c.exposure; std::abs(d) >= 0.005)
        lines.push_back("Exposure " + signedFixed(d, 2) + " EV");
    const struct {
        const char* name;
        double d;
    } named[] = {
        {"Warmth", b.warmth - c.warmth},
        {"Tint", b.tint - c.tint},
        {"Contrast", b.contrast() - c.contrast()},
        {"Highlights", b.highlights - c.highlights},
        {"Shadows", b.shadows - c.shadows},
        {"Saturation", b.color - c.color},
    };
    // Below 1 a decimal is kept, so 0.3 reads "+0.3" while 12.4 reads "+12".
    for (const auto& [name, d] : named)
        if (std::abs(d) >= 0.05) lines.push_back(std::string(name) + " " + signedFixed(d, std::abs(d) < 1 ? 1 : 0));
    return lines;
}

AdjustmentsLabel adjustmentsLabel(const std::vector<std::string>& lines) {
    AdjustmentsLabel label;
    for (std::size_t i = 0; i < lines.size() && i < 2; ++i) label.lines += (i ? "  \xC2\xB7  " : "") + lines[i];
    if (lines.size() >= 3) label.more = std::to_string(lines.size() - 2) + " more";
    return label;
}

std::string summaryHint(const SummaryHintInput& in) {
    if (!in.hasRequest)
        return trimmedPrompt(in.prompt).empty() ? "Describe a look or choose a preview."
                                                : "Press Return to preview your prompt.";
    if (!in.hasBlended) return {};
    // Comes before the match test, so a strength of 0 brings the advice to raise it even when the
    // grades are equal.
    if (in.strength == 0) return "Increase strength to apply this grade.";
    if (in.matchesCurrent) return "This matches your current grade.";
    return "Very subtle adjustments.";
}

std::optional<VersionNote> versionNote(bool hasSnapshot, bool hasVersionB, std::string_view fileName) {
    if (!hasSnapshot) return std::nullopt;
    // Tested before the clip types, so a movie whose Version B would be replaced gets the warning.
    if (hasVersionB) return VersionNote{"Saving replaces Version B. A stays unchanged.", "exclamationmark.circle", true};
    const std::string extension = lowercaseExtension(fileName);
    if (extension == "mov" || extension == "mp4" || extension == "m4v")
        return VersionNote{"Applies to the full clip. Version A stays unchanged.", "checkmark.shield", false};
    return VersionNote{"Version A stays unchanged.", "checkmark.shield", false};
}

std::string saveButtonTitle(bool hasSnapshot, bool hasVersionB) {
    // Without a snapshot the title keeps its plain form even if a Version B exists.
    return hasSnapshot && hasVersionB ? "Replace Version B\xE2\x80\xA6" : "Save as Version B";
}

std::string trimmedPrompt(std::string_view text) {
    // ASCII white space plus the Unicode line and paragraph separators, NBSP and NEL.
    auto isSpace = [](std::string_view s, std::size_t at, bool back) -> std::size_t {
        // The last entry is the ideographic space U+3000. Whole UTF-8 sequences are compared, so
        // trimming does not cut into another character.
        static constexpr std::string_view multi[] = {"\xC2\xA0", "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9",
                                                     "\xE3\x80\x80"};
        // Needs a text that is not empty; both loops below check that before they call.
        const char ch = back ? s[s.size() - 1] : s[at];
        if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f') return 1;
        for (auto m : multi) {
            if (back ? s.ends_with(m) : s.substr(at).starts_with(m)) return m.size();
        }
        return 0;
    };
    while (!text.empty()) {
        const std::size_t n = isSpace(text, 0, false);
        if (!n) break;
        text.remove_prefix(n);
    }
    while (!text.empty()) {
        const std::size_t n = isSpace(text, 0, true);
        if (!n) break;
        text.remove_suffix(n);
    }
    return std::string(text);
}

}  // namespace kelmo
