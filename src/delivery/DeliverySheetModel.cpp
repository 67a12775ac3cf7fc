#include "delivery/DeliverySheetModel.h"

#include <cmath>
#include <cstdio>

#include "platform/defaults/UserDefaults.h"
#include "records/FileKinds.h"

namespace kelmo {

namespace {

constexpr const char* kJoin = "  \u00b7  ";

std::string plural(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

bool usableTrim(const ClipRange& trim, double duration) {
    return std::isfinite(trim.start) && std::isfinite(trim.end) && trim.start >= 0 && trim.end <= duration + 0.0001 &&
           trim.start < trim.end;
}

}  // namespace

bool isExportClip(const Frame& item) {
    // The name as the URL spells it: without escapes it is the decoded name, and a
    // redraw need not decode every path of a large set.
    const std::string& path = item.url.encodedPath();
    const auto slash = path.rfind('/');
    const std::string_view name = slash == std::string::npos ? std::string_view(path)
                                                              : std::string_view(path).substr(slash + 1);
    if (name.empty() || name.find('%') != std::string_view::npos || item.url.hasBase())
        return isClipFile(item.url.lastPathComponent());
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    const std::string_view extension = name.substr(dot + 1);
    // Compared in place, letter by letter in lower case, without a copy per file.
    for (const std::string& clip : clipExtensions()) {
        if (clip.size() != extension.size()) continue;
        bool same = true;
        for (std::size_t i = 0; same && i < clip.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(extension[i]);
            same = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) == clip[i];
        }
        if (same) return true;
    }
    return false;
}

std::vector<Frame> ExportChecklist::included(const std::vector<Frame>& files) const {
    std::vector<Frame> kept;
    for (const Frame& file : files)
        if (!excluded.contains(file.url)) kept.push_back(file);
    return kept;
}

void ExportChecklist::select(Choice choice, const std::vector<Frame>& files) {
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
    if (state.destination && state.destination->project == inputs.project) return *state.destination;
    return ExportDestination{inputs.project, std::nullopt};
}

ExportSizing DeliverySheetModel::sizing(const DeliverySheetState& state) {
    ExportSizing sizing;
    sizing.photoLongEdge = state.photoSize.longEdge();
    sizing.movieFormat = state.movie.format;
    if (state.movie.format == MovieDeliveryFormat::mp4) {
        const LongEdge edge = state.movie.mp4Size.longEdge();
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
    static const std::vector<Frame> kNone;
    static const std::unordered_map<Url, std::string> kNoFailures;
    const std::vector<Frame>& files = inputs.scopeFiles ? *inputs.scopeFiles : kNone;
    const auto& failures = inputs.failures ? *inputs.failures : kNoFailures;
    const auto& excluded = state.checklist.excluded;

    DeliveryView view;
    view.scopeCount = files.size();
    view.included.reserve(files.size());
    std::size_t scopeClips = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const Frame& file = files[i];
        const bool clip = isExportClip(file);
        scopeClips += clip ? 1 : 0;
        if (!excluded.empty() && excluded.contains(file.url)) continue;
        view.included.push_back(i);
        if (clip) {
            ++view.clips;
            if (file.trim) ++view.trimmed;
        }
        if (file.showsVersionB()) ++view.versionB;
        const bool failed = !failures.empty() && failures.contains(file.url);
        if (failed) ++view.unavailable;
        if (file.needsBalance && !failed) ++view.preparing;
        if (!view.lutMissing && inputs.missingLUT && inputs.missingLUT(file)) view.lutMissing = true;
    }
    const std::size_t included = view.included.size();
    view.photos = included - view.clips;
    view.versionA = included - view.versionB;
    view.mixed = scopeClips > 0 && scopeClips < files.size();

    view.photoValid = view.photos == 0 || isExportableLongEdge(state.photoSize, kMaximumLongEdge);
    view.sizesValid = view.photoValid && (view.clips == 0 || state.movie.isValid());

    // Header.
    if (included == files.size())
        view.title = "Export " + plural(included, "file", "files");
    else
        view.title = "Export " + std::to_string(included) + " of " + std::to_string(files.size());
    if (included == 1)
        view.subtitle = files[view.included[0]].url.lastPathComponent();
    else
        view.subtitle = plural(view.photos, "photo", "photos") + kJoin + plural(view.clips, "video", "videos");
    if (included > 0) view.thumbnail = view.included[0];
    view.showsChooseFiles = files.size() >= 2 && !state.choosingFiles;
    view.scopeChoices = scopeChoices(inputs);

    // Settings box.
    view.showsPhotoRows = view.photos >= 1;
    view.showsMovieRows = view.clips >= 1;
    view.showsDivider = view.showsPhotoRows && view.showsMovieRows;
    const ExportSizing sizing = DeliverySheetModel::sizing(state);
    if (view.sizesValid && included == 1 && inputs.current && files[view.included[0]].url == *inputs.current &&
        inputs.source) {
        const Frame& shot = files[view.included[0]];
        const Engine::PixelSize size = outputSize(shot, sizing, inputs.source->width, inputs.source->height);
        std::string text = std::to_string(std::int64_t(size.width)) + " \u00d7 " + std::to_string(std::int64_t(size.height));
        if (isExportClip(shot) && shot.trim && usableTrim(*shot.trim, inputs.source->duration)) {
            char length[48];
            std::snprintf(length, sizeof length, "\u00b7 %.2f s", shot.trim->end - shot.trim->start);
            text += " ";
            text += length;
        }
        view.output = std::move(text);
    } else if (view.trimmed >= 1) {
        view.trimmedClips = std::to_string(view.trimmed);
    }
    view.activeVersions = std::to_string(view.versionA) + " A" + kJoin + std::to_string(view.versionB) + " B";

    const ExportDestination destination = currentDestination(inputs, state);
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
        view.notice = {std::to_string(view.unavailable) + " unavailable. Reopen with Add or continue for a file report.",
                       "exclamationmark.triangle", Tone::warning};
    } else {
        const bool limited = (view.photos >= 1 && sizing.photoLongEdge) || (view.clips >= 1 && sizing.videoLongEdge);
        view.notice = {limited ? "Fits within the limit after cropping. Never upscales."
                               : "Originals stay untouched. Duplicate names get a number.",
                       "checkmark.shield", Tone::calm};
    }

    // Main button.
    if (state.choosingFiles) {
        view.mainLabel = "Review settings";
        view.mainEnabled = included > 0;
    } else {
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
