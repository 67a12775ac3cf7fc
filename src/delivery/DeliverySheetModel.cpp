/*
 * Turns the studio's state and the sheet's choices into one DeliveryView to draw. The longer
 * compute brings the tally in step with the scope's files, takes the left-out files off its
 * totals, and derives the texts and flags from the resulting counts. The tally is the only
 * argument it changes, so the same inputs and state can be computed again at will. Files are
 * matched by URL throughout, in the checklist, the failures and the current shot. Only the two
 * last-format functions touch stored defaults.
 */
#include "delivery/DeliverySheetModel.h"

#include <cmath>
#include <cstdio>

#include "delivery/ScopeTally.h"
#include "platform/defaults/UserDefaults.h"
#include "records/FileKinds.h"

namespace kelmo {

namespace {

constexpr const char* kJoin = "  \u00b7  ";

std::string plural(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The slack of 0.0001 accepts an end that rounding pushed past the duration: with a duration of
// 4.2, an end of 4.20005 passes and 4.201 fails. An empty or reversed trim fails too.
bool usableTrim(const ClipRange& trim, double duration) {
    return std::isfinite(trim.start) && std::isfinite(trim.end) && trim.start >= 0 && trim.end <= duration + 0.0001 &&
           trim.start < trim.end;
}

}  // namespace

bool isExportClip(const Frame& item) {
    // The name as the URL spells it: without escapes it is the decoded name, and a
    // redraw need not decode every path of a large set. One pass back from the end
    // finds the name's start and its last dot, and meets any escape.
    const std::string& path = item.url.encodedPath();
    if (item.url.hasBase()) return isClipFile(item.url.lastPathComponent());
    std::size_t start = 0, dot = std::string::npos;
    for (std::size_t i = path.size(); i-- > 0;) {
        const char c = path[i];
        if (c == '/') {
            start = i + 1;
            break;
        }
        // An escape may stand for a letter of the extension or for the dot, as in "a.m%6Fv", so
        // the name has to be decoded before it is compared. Escapes in folder names don't matter,
        // because the scan stops at the last "/".
        if (c == '%') return isClipFile(item.url.lastPathComponent());
        if (c == '.' && dot == std::string::npos) dot = i;
    }
    // An empty path, or one ending in "/", leaves no name between start and the end, so the URL's
    // own rule for its last component decides.
    if (start == path.size()) return isClipFile(item.url.lastPathComponent());
    // A name whose only dot comes first, such as ".mov", has no extension. For "/a/b.mov", start
    // is 3 and dot is 4, which leaves "mov".
    if (dot == std::string::npos || dot == start) return false;
    const std::string_view extension = std::string_view(path).substr(dot + 1);
    // Compared in place, letter by letter in lower case, without a copy per file.
    static const std::vector<std::string> clips(clipExtensions().begin(), clipExtensions().end());
    for (const std::string& clip : clips) {
        if (clip.size() != extension.size()) continue;
        bool same = true;
        for (std::size_t i = 0; same && i < clip.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(extension[i]);
            // Only the file's letters are lowered, and only A to Z, so an entry of the clip list
            // has to be in lower case to match.
            same = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) == clip[i];
        }
        if (same) return true;
    }
    return false;
}

std::vector<Frame> ExportChecklist::included(const PersistentVector<Frame>& files) const {
    std::vector<Frame> kept;
    for (const Frame& file : files)
        if (!excluded.contains(file.url)) kept.push_back(file);
    return kept;
}

void ExportChecklist::select(Choice choice, const PersistentVector<Frame>& files) {
    // Each choice starts from an empty set, so files ticked off by hand before are forgotten, as
    // are URLs that are no longer in the scope.
    excluded.clear();
    for (const Frame& file : files) {
        const bool clip = isExportClip(file);
        const bool leaveOut = choice == Choice::none || (choice == Choice::photosOnly && clip) ||
                              (choice == Choice::clipsOnly && !clip);
        if (leaveOut) excluded.insert(file.url);
    }
}

void ExportChecklist::setIncluded(const Url& url, bool included) {
    if (included)
        excluded.erase(url);
    else
        excluded.insert(url);
}

StillFormat readLastFormat(const UserDefaults* defaults) {
    if (!defaults) return StillFormat::jpeg;
    const auto text = defaults->string(kLastFormatKey);
    if (!text) return StillFormat::jpeg;
    return stillFormatFromRaw(*text).value_or(StillFormat::jpeg);
}

void writeLastFormat(UserDefaults* defaults, StillFormat format) {
    // The stored text is the label, and readLastFormat hands it to stillFormatFromRaw. The two
    // have to agree on the spelling, or the next read falls back to JPEG.
    if (defaults) defaults->setString(kLastFormatKey, std::string(label(format)));
}

std::string preparingText(std::size_t count) {
    return "Preparing " + std::to_string(count) + (count == 1 ? " RAW photo\u2026" : " RAW photos\u2026");
}

ChecklistStatus checklistStatus(const Frame& file, bool unavailable, bool missingLUT) {
    if (unavailable) return {"Unavailable", true};
    if (missingLUT) return {"Missing LUT", true};
    if (file.needsBalance) return {"Preparing\u2026", false};
    return {file.showsVersionB() ? "Version B" : "Version A", false};
}

std::vector<ExportScope> DeliverySheetModel::scopeChoices(const DeliveryInputs& inputs) {
    std::vector<ExportScope> choices{ExportScope::current};
    if (inputs.choosing && inputs.selectionCount > 1) choices.push_back(ExportScope::selection);
    if (inputs.pickCount > 0) choices.push_back(ExportScope::picks);
    if (inputs.setCount >= 2) choices.push_back(ExportScope::entireSet);
    return choices;
}

ExportDestination DeliverySheetModel::currentDestination(const DeliveryInputs& inputs, const DeliverySheetState& state) {
    // Two absent projects compare equal, so a folder picked with no project open holds until one
    // is opened. After a change of project the pick is passed over, not erased.
    if (state.destination && state.destination->project == inputs.project) return *state.destination;
    return ExportDestination{inputs.project, std::nullopt};
}

ExportSizing DeliverySheetModel::sizing(const DeliverySheetState& state) {
    ExportSizing sizing;
    sizing.photoLongEdge = state.photoSize.longEdge();
    sizing.movieFormat = state.movie.format;
    if (state.movie.format == MovieDeliveryFormat::mp4) {
        const LongEdge edge = state.movie.mp4Size.longEdge();
        // No edge and any edge above 1919 both become 1920: 1280 stays 1280, 3840 becomes 1920.
        // The other branch passes its edge on unchanged, and there an absent edge means no limit.
        sizing.videoLongEdge = (!edge || *edge > 1919) ? LongEdge(1920) : edge;
    } else {
        sizing.videoLongEdge = state.movie.movSize.longEdge();
    }
    return sizing;
}

std::string DeliverySheetModel::sizeLabel(bool isVideo, bool compact) {
    if (compact) return "Long edge";
    return isVideo ? "Video long edge" : "Photo long edge";
}

std::string DeliverySheetModel::customHelp(bool isMP4) {
    return isMP4 ? "128 to 1,920 pixels" : "128 to 16,384 pixels";
}

DeliveryView DeliverySheetModel::compute(const DeliveryInputs& inputs, const DeliverySheetState& state) {
    // A new tally has nothing to reuse, so this form counts the whole scope on each call.
    ScopeTally tally;
    return compute(inputs, state, tally);
}

DeliveryView DeliverySheetModel::compute(const DeliveryInputs& inputs, const DeliverySheetState& state,
                                         ScopeTally& tally) {
    static const std::unordered_map<Url, std::string> kNoFailures;
    // The update has to come first: the files, totals and facts read below all come from the tally
    // and must describe this redraw's scope.
    tally.update(inputs.scopeFiles, inputs.lutRevision, inputs.missingLUT);
    const PersistentVector<Frame>& files = tally.files();
    const auto& failures = inputs.failures ? *inputs.failures : kNoFailures;
    const auto& excluded = state.checklist.excluded;

    // The scope's totals, less the files left out; then the unreadable files that go out.
    ScopeTally::Totals counts = tally.totals();
    std::size_t included = files.size();
    // Counts down from the totals, so the work follows the number of files left out. With 5 files,
    // 2 of them clips, and one clip left out, included becomes 4 and clips 1. A set holds each URL
    // once, so no file is taken off twice.
    for (const Url& url : excluded)
        tally.forEachIndex(url, [&](std::size_t i) {
            counts.add(tally.facts(i), -1);
            --included;
        });
    std::size_t unavailable = 0, failedBalancing = 0;
    for (const auto& failure : failures) {
        // A left-out file has already been taken off the balancing count. Counting its failure as
        // well would subtract it twice, and the unsigned difference stored in preparing could wrap
        // round to a huge number.
        if (!excluded.empty() && excluded.contains(failure.first)) continue;
        tally.forEachIndex(failure.first, [&](std::size_t i) {
            ++unavailable;
            if (tally.facts(i) & ScopeTally::isBalancing) ++failedBalancing;
        });
    }

    DeliveryView view;
    view.scopeCount = files.size();
    view.included = included;
    view.clips = counts.clips;
    view.trimmed = counts.trimmedClips;
    view.versionB = counts.versionB;
    view.unavailable = unavailable;
    // An unreadable file that is still marked as balancing doesn't count as preparing, or it would
    // keep the main button off. With 3 balancing and 1 of them unreadable, 2 are preparing.
    view.preparing = counts.balancing - failedBalancing;
    view.lutMissing = counts.missingLUT > 0;
    view.photos = included - view.clips;
    view.versionA = included - view.versionB;
    // Taken from the whole scope, not from the files that go out, so mixed stays true after the
    // user leaves out every clip.
    const std::size_t scopeClips = tally.totals().clips;
    view.mixed = scopeClips > 0 && scopeClips < files.size();
    // The first file that goes out: each one passed over is a file left out.
    std::optional<std::size_t> first;
    // With at least one file included, the search must stop inside the list. Without this
    // condition it would run past the end when everything is left out.
    if (included > 0) {
        std::size_t i = 0;
        while (!excluded.empty() && excluded.contains(files[i].url)) ++i;
        first = i;
    }

    // A size counts only when files of its kind go out: an invalid photo edge doesn't block an
    // export of clips alone.
    view.photoValid = view.photos == 0 || isExportableLongEdge(state.photoSize, kMaximumLongEdge);
    view.sizesValid = view.photoValid && (view.clips == 0 || state.movie.isValid());

    // Header.
    if (included == files.size())
        view.title = "Export " + plural(included, "file", "files");
    else
        view.title = "Export " + std::to_string(included) + " of " + std::to_string(files.size());
    if (included == 1)
        view.subtitle = files[*first].url.lastPathComponent();
    else
        view.subtitle = plural(view.photos, "photo", "photos") + kJoin + plural(view.clips, "video", "videos");
    view.thumbnail = first;
    view.showsChooseFiles = files.size() >= 2 && !state.choosingFiles;
    view.scopeChoices = scopeChoices(inputs);

    // Settings box.
    view.showsPhotoRows = view.photos >= 1;
    view.showsMovieRows = view.clips >= 1;
    view.showsDivider = view.showsPhotoRows && view.showsMovieRows;
    const ExportSizing sizing = DeliverySheetModel::sizing(state);
    // The source facts describe the current shot only, so an exact output size can be given just
    // when that shot is the single file going out.
    if (view.sizesValid && included == 1 && inputs.current && files[*first].url == *inputs.current &&
        inputs.source) {
        const Frame& shot = files[*first];
        const Engine::PixelSize size = outputSize(shot, sizing, inputs.source->width, inputs.source->height);
        std::string text = std::to_string(std::int64_t(size.width)) + " \u00d7 " + std::to_string(std::int64_t(size.height));
        // A trim from 1.5 to 5.7 adds "4.20 s". One that doesn't fit the source's duration is left
        // off, and the size still shows.
        if (isExportClip(shot) && shot.trim && usableTrim(*shot.trim, inputs.source->duration)) {
            char length[48];
            std::snprintf(length, sizeof length, "\u00b7 %.2f s", shot.trim->end - shot.trim->start);
            text += " ";
            text += length;
        }
        view.output = std::move(text);
    } else if (view.trimmed >= 1) {
        // Reached for a single trimmed clip too, when it isn't the current shot, its source isn't
        // loaded or a size is invalid.
        view.trimmedClips = std::to_string(view.trimmed);
    }
    view.activeVersions = std::to_string(view.versionA) + " A" + kJoin + std::to_string(view.versionB) + " B";

    const ExportDestination destination = currentDestination(inputs, state);
    // The folder is only named here, with no look at the disk, so the path shown may not exist yet
    // or may turn out not to be writable.
    if (auto folder = destination.folder()) {
        view.folderPath = folder->path();
        view.destinationText = *view.folderPath;
        view.destinationHelp = *view.folderPath;
        view.destinationButton = "Change\u2026";
    } else {
        view.destinationText = "Choose a destination";
        view.destinationHelp = "Choose a folder for the exports";
        view.destinationButton = "Choose\u2026";
    }

    // Notice line: the first that applies.
    using Tone = DeliveryNotice::Tone;
    // An invalid photo size makes sizesValid false as well, so when both sizes are wrong the photo
    // sentence is the one shown.
    if (!view.sizesValid && !view.photoValid) {
        view.notice = {"Enter a photo long edge from 128 to 16,384 px.", std::nullopt, Tone::warning};
    } else if (!view.sizesValid) {
        view.notice = {state.movie.format == MovieDeliveryFormat::mp4 ? "Enter a video long edge from 128 to 1,920 px."
                                                                      : "Enter a video long edge from 128 to 16,384 px.",
                       std::nullopt, Tone::warning};
    } else if (view.lutMissing) {
        view.notice = {"A LUT is missing. Restore it or exclude the affected files.", std::nullopt, Tone::warning};
    } else if (view.preparing >= 1) {
        view.notice = {preparingText(view.preparing), "hourglass", Tone::secondary};
    } else if (view.unavailable >= 1) {
        // This warning doesn't block: the enable rule below ignores unavailable files, so the
        // export can still start.
        view.notice = {std::to_string(view.unavailable) + " unavailable. Reopen with Add or continue for a file report.",
                       "exclamationmark.triangle", Tone::warning};
    } else {
        // For MP4 the sizing above always sets a video edge, so any clip going out as MP4 counts
        // as limited.
        const bool limited = (view.photos >= 1 && sizing.photoLongEdge) || (view.clips >= 1 && sizing.videoLongEdge);
        view.notice = {limited ? "Fits within the limit after cropping. Never upscales."
                               : "Originals stay untouched. Duplicate names get a number.",
                       "checkmark.shield", Tone::calm};
    }

    // Main button.
    if (state.choosingFiles) {
        view.mainLabel = "Review settings";
        // Leaving the file list needs only one included file. Sizes, LUTs and preparation are
        // checked once the settings show.
        view.mainEnabled = included > 0;
    } else {
        // A missing folder changes the label but doesn't disable the button, which is then the way
        // to pick one.
        if (!view.folderPath)
            view.mainLabel = "Choose folder\u2026";
        else if (view.clips >= 1 && view.photos == 0 && state.movie.format == MovieDeliveryFormat::mp4)
            view.mainLabel = "Export MP4";
        else
            view.mainLabel = "Export";
        view.mainEnabled = view.sizesValid && !view.lutMissing && view.preparing == 0 && included > 0;
    }
    return view;
}

}  // namespace kelmo
