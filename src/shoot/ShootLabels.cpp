/*
 * Turns the state of a shoot's grading into wording, visibility flags and counts, working from the
 * arguments alone and keeping nothing between calls. Signed amounts go through signedFixed, so the
 * adjustment rows share one number format. adjustmentRows builds an ordered list from which
 * adjustmentSummary takes the first two and adjustmentMore counts the others, so the order of the
 * rows decides what is seen first. The functions near the end query a ShootStudio for the numbers
 * that saveStatus and the titles put into words.
 */
#include "shoot/ShootLabels.h"

#include "engine/cameras/CameraTransform.h"
#include "platform/core/Whitespace.h"
#include "records/FileKinds.h"

#include <charconv>
#include <cmath>

namespace kelmo::shoot {
namespace {

constexpr const char* kJoin = "  ·  ";

// Only for nouns that take a plain "s"; zero gets the plural too.
std::string plural(std::size_t n, const char* noun) {
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

std::string fileName(const Url& url) { return url.lastPathComponent(); }

// A row for a slider difference: one decimal below 1, none from 1.
void addAmountRow(std::vector<std::string>& rows, const char* name, double difference) {
    // Below 0.05 a row would read "+0.0", so it is left out: 0.04 gives nothing and 0.06 gives
    // "+0.1". NaN needs its own test because it fails the comparison and would be printed.
    if (std::isnan(difference) || std::fabs(difference) < 0.05) return;
    rows.push_back(std::string(name) + " " + signedFixed(difference, std::fabs(difference) < 1 ? 1 : 0));
}

}  // namespace

// The plus is put in by hand because to_chars writes a sign only for negative values: 0.4 at two
// decimals gives "+0.40", while -0.004 gives "-0.00".
std::string signedFixed(double value, int decimals) {
    char buf[64];
    char* out = buf;
    // Rounding first decides the sign: -0.004 at two decimals is "+0.00" as printf writes "-0.00".
    if (!std::signbit(value) || value == 0) *out++ = '+';
    auto r = std::to_chars(out, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    return std::string(buf, r.ptr);
}

bool showsScopePicker(bool choosing, std::size_t selectionCount, std::size_t itemCount) {
    return choosing && selectionCount > 1 && selectionCount < itemCount;
}

std::string selectionOption(std::size_t selectionCount) { return "Selection · " + std::to_string(selectionCount); }
std::string wholeShootOption(std::size_t itemCount) { return "Whole shoot · " + std::to_string(itemCount); }

std::string shootCounts(const std::vector<Frame>& shots) {
    std::size_t clips = 0;
    for (const Frame& f : shots)
        if (isClipFile(f.url.path())) ++clips;
    // Whatever isClipFile does not accept counts as a photo. An empty list leaves just "Whole
    // shoot".
    const std::size_t photos = shots.size() - clips;
    std::string text = "Whole shoot";
    if (photos) text += kJoin + plural(photos, "photo");
    if (clips) text += kJoin + plural(clips, "clip");
    return text;
}

std::string trimmedPrompt(const std::string& text) { return std::string(trimmingWhitespace(text)); }
// Judged after trimming, so a draft of nothing but spaces cannot be sent.
bool canSend(const std::string& draft) { return !trimmedPrompt(draft).empty(); }

// An edited prompt deselects the chip even when the two texts are still the same.
bool isChipSelected(const std::string& chip, const std::string& prompt, bool promptEdited) {
    return chip == prompt && !promptEdited;
}

StatusLine statusLine(bool promptEdited, const std::string& draft, const std::optional<std::string>& promptError,
                      bool hasIntent, bool hasAnalysisAndFocus) {
    // The order of these tests is the priority. A draft being edited hides the error of the
    // earlier prompt, and an error goes before the missing intent, which would otherwise show
    // "Reading your prompt…" after the reading had failed.
    if (promptEdited)
        return {StatusKind::editHint, canSend(draft) ? "Press Return to preview this look."
                                                     : "Choose a look or describe your own."};
    if (promptError) return {StatusKind::promptError, *promptError};
    if (!hasIntent) return {StatusKind::reading, "Reading your prompt…"};
    if (hasAnalysisAndFocus) return {StatusKind::details, {}};
    return {StatusKind::idle, "Kelmo adjusts light and color for each shot, guided by your reference."};
}

std::vector<std::string> adjustmentRows(const Frame& shot, const Grade& p) {
    const Grade& s = shot.grade;
    std::vector<std::string> rows;
    // A camera row appears only when the shot had no camera of its own and the proposed title is a
    // known transform.
    if (!s.camera)
        if (auto t = CameraTransform::fromTitle(p.camera)) rows.push_back(t->shortName());
    const bool mixDiffers = !(p.mix == s.mix);  // NaN counts as different
    // A different mix counts only under a look other than "Clean", whose row carries no
    // percentage. A mix of 0.35 is shown as "35%" after the look's name.
    if (p.look != s.look || (p.look != "Clean" && mixDiffers)) {
        if (p.look == "Clean")
            rows.push_back("Clean");
        else
            rows.push_back(p.look + " " + std::to_string(static_cast<long long>(std::round(p.mix * 100))) + "%");
    }
    // The trim must be set, not zero and different from the starting one; a starting grade without
    // a trim counts as different.
    if (p.logExposure && *p.logExposure != 0 && (!s.logExposure || *s.logExposure != *p.logExposure))
        rows.push_back("Log trim " + signedFixed(*p.logExposure, 1) + " EV");
    const double exposure = p.exposure - s.exposure;
    // Exposure is shown to two decimals, so its threshold is finer than the one in addAmountRow:
    // 0.03 gives "Exposure +0.03 EV" and 0.002 gives no row. A NaN fails the comparison and gives
    // none either.
    if (std::fabs(exposure) > 0.004) rows.push_back("Exposure " + signedFixed(exposure, 2) + " EV");
    addAmountRow(rows, "Warmth", p.warmth - s.warmth);
    addAmountRow(rows, "Tint", p.tint - s.tint);
    addAmountRow(rows, "Highlights", p.highlights - s.highlights);
    addAmountRow(rows, "Shadows", p.shadows - s.shadows);
    // An unset contrast counts as 0 on both sides, so going from unset to 0 gives no row.
    addAmountRow(rows, "Contrast", p.contrastAmount.value_or(0) - s.contrastAmount.value_or(0));
    addAmountRow(rows, "Saturation", p.color - s.color);
    return rows;
}

std::string adjustmentSummary(const std::vector<std::string>& rows) {
    std::string text;
    for (std::size_t i = 0; i < rows.size() && i < 2; ++i) text += (i ? kJoin : "") + rows[i];
    return text;
}

// The cut at two must match the one in adjustmentSummary, or rows would be missed or counted
// twice. Five rows give "+3".
std::string adjustmentMore(const std::vector<std::string>& rows) {
    return rows.size() > 2 ? "+" + std::to_string(rows.size() - 2) : std::string();
}

// A single vision shot is enough to change the wording for the whole shoot.
std::string sourceLine(int visionShots) {
    return std::string(visionShots >= 1 ? "On-device analysis" : "Color analysis") + " · Local prompt";
}

std::string noteLine(const std::string& note, bool isClip, int readingCount) {
    if (!isClip) return note;
    return note + " · " + std::to_string(readingCount) + " frame" + (readingCount == 1 ? "" : "s");
}

std::string sampledFrames(int readingCount) {
    return std::to_string(readingCount) + " sampled frames · one grade for the clip";
}

std::string analyzingText(int analyzed, std::size_t total) {
    return "Analyzing " + std::to_string(analyzed) + " of " + std::to_string(total) + "…";
}

double analyzingFraction(int analyzed, std::size_t total) {
    // An empty total divides by 1 instead, so 0 of 0 gives 0 rather than NaN; 3 of 4 gives 0.75.
    return static_cast<double>(analyzed) / static_cast<double>(total ? total : 1);
}

std::string includedText(std::size_t included, std::size_t total) {
    return std::to_string(included) + " of " + std::to_string(total) + " included";
}

// The title names what pressing does next, not the current state: while the filter is on it offers
// to show everything.
std::string reviewButtonTitle(bool attentionOnly, std::size_t attentionCount) {
    return attentionOnly ? "Show all" : "Review " + std::to_string(attentionCount);
}

std::string logClipTitle(const std::optional<std::size_t>& convertedClips) {
    std::string t = "Log → Rec.709";
    // An unknown count and a count of zero both leave the plain title.
    if (convertedClips && *convertedClips) t += " · " + std::to_string(*convertedClips);
    return t;
}

bool showsLogClipToggle(bool prepared, bool convertOn, std::size_t convertedClips) {
    // With no clip converted the toggle still shows while it is off, so that it can be turned on.
    return prepared && !(convertOn && convertedClips == 0);
}

std::string referenceLabel(const Url& reference) { return "Reference · " + fileName(reference); }
std::string includeButtonTitle(bool included) { return included ? "Skip shot" : "Include shot"; }

// An unset focus also moves to the first shown shot, and an empty list clears the focus.
std::optional<Url> focusAfterFilter(const std::optional<Url>& focus, const std::vector<Frame>& shown) {
    for (const Frame& f : shown)
        if (focus && f.url == *focus) return focus;
    if (shown.empty()) return std::nullopt;
    return shown.front().url;
}

// Only the first matching case is reported: with 2 unavailable and 3 to replace, the text is "2
// unavailable · skipped" and the replacements go unmentioned.
SaveStatus saveStatus(std::size_t unavailable, std::size_t replace) {
    if (unavailable >= 1) return {SaveStatusKind::unavailable, std::to_string(unavailable) + " unavailable · skipped"};
    if (replace >= 1)
        return {SaveStatusKind::replaces, "Replaces " + std::to_string(replace) + " existing B grade" +
                                              (replace == 1 ? "" : "s") + " after confirmation."};
    return {SaveStatusKind::intact, "Version A stays intact. Undo the whole edit with Ctrl+Z."};
}

std::string saveTitle(std::size_t grades) { return "Save " + std::to_string(grades) + " to B"; }

std::string replaceTitle(std::size_t replace) {
    return "Replace " + std::to_string(replace) + " existing B grade" + (replace == 1 ? "" : "s") + "?";
}

std::string tileAccessibleName(const Url& url, bool isReference) {
    return isReference ? "Reference " + fileName(url) : fileName(url);
}

std::string tileToolTip(const Url& url, const std::optional<std::string>& warning,
                        const std::optional<std::string>& problem) {
    // A problem hides a warning, and either one hides the file name.
    if (problem) return *problem;
    if (warning) return *warning;
    return fileName(url);
}

std::string includeToggleName(const Url& url, bool included) {
    return (included ? "Skip " : "Include ") + fileName(url);
}

std::string includeToggleHelp(bool included) { return included ? "Skip this shot" : "Include this shot"; }

std::string tileSymbol(const Url& url) { return isClipFile(url.path()) ? "film" : "photo"; }

std::size_t replaceCount(const ShootStudio& studio) {
    // Fetched once, before the loop, rather than for each shot. A shot counts only when it has a
    // grade to save and an existing B as well.
    const auto grades = studio.gradesToSave();
    std::size_t n = 0;
    for (const Frame& s : studio.shots())
        if (grades.count(s.url) && ShootStudio::hasExistingB(s)) ++n;
    return n;
}

// Counts each shot with a problem, whether or not it is included.
std::size_t unavailableCount(const ShootStudio& studio) {
    std::size_t n = 0;
    for (const Frame& s : studio.shots())
        if (studio.problem(s.url)) ++n;
    return n;
}

std::size_t includedCount(const ShootStudio& studio) {
    std::size_t n = 0;
    for (const Frame& s : studio.shots())
        if (studio.isIncluded(s)) ++n;
    return n;
}

// The caller gets a list of its own and has to ask again after the filter changes.
std::vector<Frame> shownShots(const ShootStudio& studio) {
    return studio.attentionOnly() ? studio.attentionShots() : studio.shots();
}

}  // namespace kelmo::shoot
