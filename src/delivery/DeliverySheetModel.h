#pragma once
// The export sheet's rules, apart from its widgets: the sheet's own choices (the
// files left out, the sizes, the clip format, a picked folder, the mode) and every
// value it shows, worked out anew from the studio's state on each redraw: the counts,
// the title and subtitle, the rows present, the destination, the notice line that
// names what blocks the export, and the main button's label and enable rule.
#include "delivery/ExportDestination.h"
#include "delivery/ExportRequest.h"
#include "delivery/ExportScope.h"
#include "platform/core/PersistentVector.h"
#include "platform/core/Url.h"
#include "records/Frame.h"

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kelmo {

class ScopeTally;
class UserDefaults;

// A file counts as a clip by its extension in lower case ("mov", "mp4", "m4v").
bool isExportClip(const Frame& item);

// The scope's files that the user left out.
struct ExportChecklist {
    enum class Choice { all, photosOnly, clipsOnly, none };
    std::unordered_set<Url> excluded;

    // The files whose URL is not excluded, in the given order.
    std::vector<Frame> included(const PersistentVector<Frame>& files) const;
    // Leaves out the clips (photosOnly), the photos (clipsOnly), every file (none) or nothing (all).
    void select(Choice choice, const PersistentVector<Frame>& files);
    bool isIncluded(const Url& url) const { return !excluded.contains(url); }
    void setIncluded(const Url& url, bool included);
    friend bool operator==(const ExportChecklist&, const ExportChecklist&) = default;
};

// "Kelmo.lastFormat": the photo format kept between exports; JPEG when absent or unknown.
StillFormat readLastFormat(const UserDefaults* defaults);
void writeLastFormat(UserDefaults* defaults, StillFormat format);

// What the sheet reads of the studio for one redraw.
struct DeliveryInputs {
    PersistentVector<Frame> scopeFiles;  // the current scope's files, in the set's order
    const std::unordered_map<Url, std::string>* failures = nullptr;  // files that could not be read
    std::function<bool(const Frame&)> missingLUT;    // the shot's grade needs a LUT the library lacks
    // Changes whenever missingLUT may answer otherwise for an unchanged frame (the look
    // library's revision); a tally kept between redraws asks every frame again then.
    std::uint64_t lutRevision = 0;
    std::optional<Url> current;                      // the current shot
    // The current shot's decoded source, when it is loaded: its display size and duration.
    struct SourceFacts {
        double width = 0, height = 0, duration = 0;
    };
    std::optional<SourceFacts> source;
    std::optional<Url> project;  // the open project file
    bool choosing = false;
    std::size_t selectionCount = 0, pickCount = 0, setCount = 0;
};

// The sheet's own state: made anew each time it opens, apart from lastFormat.
struct DeliverySheetState {
    StillFormat lastFormat = StillFormat::jpeg;
    std::optional<ExportDestination> destination;  // a folder picked in this sheet, for its project
    ExportChecklist checklist;
    bool choosingFiles = false;
    SizeChoice photoSize = initialPhotoSize();
    MovieDeliverySettings movie;
};

// One line below the settings: what blocks or what the export will do.
struct DeliveryNotice {
    enum class Tone { warning, secondary, calm };  // orange; secondary; callout and secondary
    std::string text;
    std::optional<std::string> symbol;  // "hourglass", "exclamationmark.triangle", "checkmark.shield"
    Tone tone = Tone::calm;
    friend bool operator==(const DeliveryNotice&, const DeliveryNotice&) = default;
};

// Every value one redraw shows.
struct DeliveryView {
    std::size_t included = 0;  // how many files of the scope go out
    std::size_t scopeCount = 0, photos = 0, clips = 0, versionA = 0, versionB = 0, trimmed = 0, preparing = 0,
                unavailable = 0;
    bool lutMissing = false, photoValid = true, sizesValid = true;
    bool mixed = false;  // the scope holds photos and clips both

    std::string title;     // "Export 5 files", "Export 3 of 5"
    std::string subtitle;  // the one file's name, or "3 photos  ·  2 videos"
    std::optional<std::size_t> thumbnail;  // the first included file
    bool showsChooseFiles = false;
    std::vector<ExportScope> scopeChoices;  // the picker shows when there are two or more

    bool showsPhotoRows = false, showsMovieRows = false, showsDivider = false;
    std::optional<std::string> output;         // "3840 × 2160 · 4.20 s"
    std::optional<std::string> trimmedClips;   // the "Trimmed clips" value
    std::string activeVersions;                // "4 A  ·  1 B"
    std::optional<std::string> folderPath;     // none: "Choose a destination"
    std::string destinationText, destinationHelp, destinationButton;
    DeliveryNotice notice;

    std::string mainLabel;
    bool mainEnabled = false;
    friend bool operator==(const DeliveryView&, const DeliveryView&) = default;
};

class DeliverySheetModel {
public:
    static DeliveryView compute(const DeliveryInputs& inputs, const DeliverySheetState& state);
    // The same values, with the scope's counts kept in `tally` from one redraw to the
    // next: a redraw costs what changed since the last (frames of the scope, files left
    // out, unreadable files), not a pass over the whole scope.
    static DeliveryView compute(const DeliveryInputs& inputs, const DeliverySheetState& state, ScopeTally& tally);

    // The scopes offered: Current; Selection while choosing more than one; Picks with
    // any pick; Entire set with two or more items.
    static std::vector<ExportScope> scopeChoices(const DeliveryInputs& inputs);
    // The picked folder while it belongs to the open project, else the project's own.
    static ExportDestination currentDestination(const DeliveryInputs& inputs, const DeliverySheetState& state);
    // The sizes in force: Share MP4 never goes above 1,920 nor has no edge.
    static ExportSizing sizing(const DeliverySheetState& state);
    // "Photo long edge", "Video long edge" or, compact, "Long edge".
    static std::string sizeLabel(bool isVideo, bool compact);
    // The help of the custom edge field.
    static std::string customHelp(bool isMP4);
};

// A checklist row's status, the first that applies: "Unavailable" and "Missing LUT"
// (warnings), "Preparing…", then the version shown.
struct ChecklistStatus {
    std::string text;
    bool warning = false;
    friend bool operator==(const ChecklistStatus&, const ChecklistStatus&) = default;
};
ChecklistStatus checklistStatus(const Frame& file, bool unavailable, bool missingLUT);

// "Preparing 1 RAW photo…", "Preparing 3 RAW photos…".
std::string preparingText(std::size_t count);

}  // namespace kelmo
