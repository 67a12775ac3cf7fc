#pragma once
// What each control of the Grade Shoot sheet shows, as plain functions of the
// sheet's state: the header counts, the status line's choice, the chips, the shot
// details and adjustment rows, the options row and the save bar. Numbers are
// written without the process locale, so a German session still shows "+0.40".
#include "records/Frame.h"
#include "shoot/ShootStudio.h"

#include <optional>
#include <string>
#include <vector>

namespace kelmo::shoot {

inline constexpr const char* kSuggestions[] = {"Natural light", "Subtle cinema", "Golden hour"};

// "%+.2f", "%+.1f" or "%+.0f" of a value, with a full stop whatever the locale.
std::string signedFixed(double value, int decimals);

// The scope picker is offered while choosing with more than one but not all marked.
bool showsScopePicker(bool choosing, std::size_t selectionCount, std::size_t itemCount);
std::string selectionOption(std::size_t selectionCount);
std::string wholeShootOption(std::size_t itemCount);
// "Whole shoot  ·  3 photos  ·  1 clip", parts with a zero count left out.
std::string shootCounts(const std::vector<Frame>& shots);

std::string trimmedPrompt(const std::string& text);
bool canSend(const std::string& draft);
bool isChipSelected(const std::string& chip, const std::string& prompt, bool promptEdited);

// The status line's one state.
enum class StatusKind { editHint, promptError, reading, details, idle };
struct StatusLine {
    StatusKind kind;
    std::string text;  // empty for reading and details
};
StatusLine statusLine(bool promptEdited, const std::string& draft, const std::optional<std::string>& promptError,
                      bool hasIntent, bool hasAnalysisAndFocus);

// Rows of what a proposal changes against the shot's starting grade.
std::vector<std::string> adjustmentRows(const Frame& shot, const Grade& proposal);
// The first two rows joined, and "+N" for the rest (empty when two or fewer).
std::string adjustmentSummary(const std::vector<std::string>& rows);
std::string adjustmentMore(const std::vector<std::string>& rows);
// The source line: how the shots were analysed, and that the prompt was read here.
std::string sourceLine(int visionShots);
// The note line of a shot: the note, and for a clip " · N frame(s)".
std::string noteLine(const std::string& note, bool isClip, int readingCount);
std::string sampledFrames(int readingCount);

// The options row.
std::string analyzingText(int analyzed, std::size_t total);
double analyzingFraction(int analyzed, std::size_t total);
std::string includedText(std::size_t included, std::size_t total);
std::string reviewButtonTitle(bool attentionOnly, std::size_t attentionCount);
std::string logClipTitle(const std::optional<std::size_t>& convertedClips);
// The log-clip toggle shows while there is a preparation, unless it is on with no clip converted.
bool showsLogClipToggle(bool prepared, bool convertOn, std::size_t convertedClips);
std::string referenceLabel(const Url& reference);
std::string includeButtonTitle(bool included);

// Moves the focus for the review filter: kept when still shown, else the first shown.
std::optional<Url> focusAfterFilter(const std::optional<Url>& focus, const std::vector<Frame>& shown);

// The save bar.
enum class SaveStatusKind { unavailable, replaces, intact };
struct SaveStatus {
    SaveStatusKind kind;
    std::string text;
};
SaveStatus saveStatus(std::size_t unavailable, std::size_t replace);
std::string saveTitle(std::size_t grades);
std::string replaceTitle(std::size_t replace);
inline constexpr const char* kReplaceMessage =
    "Version A stays intact. Choose Keep existing B to skip those shots, or confirm to replace them. One Ctrl+Z "
    "undoes this batch.";

// The tile's texts.
std::string tileAccessibleName(const Url& url, bool isReference);
std::string tileToolTip(const Url& url, const std::optional<std::string>& warning,
                        const std::optional<std::string>& problem);
std::string includeToggleName(const Url& url, bool included);
std::string includeToggleHelp(bool included);
// "film" for a clip, else "photo".
std::string tileSymbol(const Url& url);

// Counts over the snapshot.
std::size_t replaceCount(const ShootStudio& studio);
std::size_t unavailableCount(const ShootStudio& studio);
std::size_t includedCount(const ShootStudio& studio);
// The shown list: attention shots while the filter is on, else all shots.
std::vector<Frame> shownShots(const ShootStudio& studio);

}  // namespace kelmo::shoot
