#include "projects/OriginalRelink.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <memory>
#include <utility>

#include "platform/core/CanonicalText.h"
#include "platform/core/Problem.h"
#include "platform/dispatch/MainCall.h"
#include "platform/media/MediaAsset.h"
#include "platform/raw/RawSession.h"
#include "platform/files/RegularFile.h"
#include "platform/stills/StillSize.h"
#include "records/FileKinds.h"

namespace kelmo::OriginalRelink {

namespace {

constexpr double kDurationSlack = 0.0001;
constexpr std::int64_t kMaxRawSide = 65'535;
constexpr std::int64_t kMaxRawPixels = 256'000'000;

void stopIfCancelled(const CancellationToken& cancel) {
    throwIfCancelled(cancel);
}

// Names that must be unique within a folder compare lower-cased, under canonical
// equivalence: this is the key they are compared by.
std::string nameKey(std::string_view name) { return canonicalDecomposition(lowercased(name)); }

bool hasUnsafeCharacter(std::string_view text) { return containsControlOrFormat(text) || containsLineBreak(text); }

std::string folderName(const Url& folder) { return folder.lastPathComponent(); }

FolderError listingError(int code, const Url& folder) {
    const std::string name = "\u201C" + folderName(folder) + "\u201D";
    if (code == EACCES || code == EPERM)
        return FolderError(code, "The folder " + name +
                                     " couldn\u2019t be opened because you don\u2019t have permission to view its contents.");
    if (code == ENOENT || code == ENOTDIR) return FolderError(code, "The folder " + name + " doesn\u2019t exist.");
    return FolderError(code, "The folder " + name + " couldn\u2019t be opened.");
}

// The key of a name written into `key`, whose storage is reused from name to name: an
// ASCII name (the usual camera name) is its own decomposition, so only its capitals
// need lowering.
const std::string& nameKeyInto(std::string_view name, std::string& key) {
    key.assign(name);
    for (char& c : key) {
        if (static_cast<unsigned char>(c) >= 0x80) return key = nameKey(name);
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

// The originals' name keys, each once, with the folder entry listed under each: an
// open-addressed table over one array, as it is filled once and then only read.
class WantedNames {
public:
    explicit WantedNames(std::size_t expected) {
        std::size_t size = 16;
        while (size < expected * 2) size *= 2;
        slots_.assign(size, 0);
        keys_.reserve(expected);
    }

    // The index of the key, added when it is new.
    std::size_t add(const std::string& key) {
        std::size_t slot = slotOf(key);
        if (slots_[slot] == 0) {
            keys_.push_back({key, std::nullopt});
            slots_[slot] = keys_.size();
        }
        return slots_[slot] - 1;
    }

    // Remembers a listed name under its key when that key is wanted; false when a
    // name was listed under it already.
    bool list(const std::string& key, std::string_view name) {
        const std::size_t index = slots_[slotOf(key)];
        if (index == 0) return true;
        std::optional<std::string>& listed = keys_[index - 1].listed;
        if (listed) return false;
        listed.emplace(name);
        return true;
    }

    const std::string* listed(std::size_t index) const {
        const auto& listed = keys_[index].listed;
        return listed ? &*listed : nullptr;
    }

private:
    std::size_t slotOf(const std::string& key) const {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t slot = std::hash<std::string_view>{}(key) & mask;; slot = (slot + 1) & mask)
            if (slots_[slot] == 0 || keys_[slots_[slot] - 1].key == key) return slot;
    }

    struct Entry {
        std::string key;
        std::optional<std::string> listed;
    };
    std::vector<std::size_t> slots_;  // 0 for an empty slot, else the entry's index + 1
    std::vector<Entry> keys_;
};

// Lists every entry of the folder, hidden ones included, names only, and remembers
// each whose key is wanted. Two entries under one key are refused once the listing
// is complete, so a listing that fails still reports its own error.
void listWantedEntries(const Url& folder, WantedNames& wanted) {
    std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(folder.path().c_str()), ::closedir);
    if (!directory) throw listingError(errno, folder);
    bool duplicate = false;
    std::string key;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(directory.get());
        if (!entry) {
            if (errno != 0) throw listingError(errno, folder);
            break;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == ".." || duplicate) continue;
        duplicate = !wanted.list(nameKeyInto(name, key), name);
    }
    if (duplicate) throw Problem(kDuplicateNames);
}

// The chosen folder itself: a plain local directory, not a link or alias to one.
void checkChosenFolder(const Url& chosen) {
    const std::string path = chosen.path();
    const bool plain = !chosen.hasBase() && !chosen.query() && !chosen.fragment() && !path.empty() &&
                       path != "/" && !hasUnsafeCharacter(path) &&
                       isSafeLocalFileURL(chosen.appendingPathComponent("media"));
    struct stat info {};
    if (!plain || ::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) throw Problem(kFolderNotDirect);
}

StillFileType stillFileTypeFor(const std::string& extension) {
    if (extension == "jpg" || extension == "jpeg") return StillFileType::jpeg;
    if (extension == "png") return StillFileType::png;
    if (extension == "tif" || extension == "tiff") return StillFileType::tiff;
    if (extension == "heic" || extension == "heif") return StillFileType::heif;
    return StillFileType::unknown;
}

// The lower-cased text after the last "." of a file name ("" for none or ".hidden").
std::string extensionOfName(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? std::string() : lowercased(name.substr(dot + 1));
}

std::string extensionOf(const Url& url) { return extensionOfName(url.lastPathComponent()); }

bool isUnsafeFilename(const Url& url) {
    const std::string name = url.lastPathComponent();
    return hasUnsafeCharacter(url.path()) || name.starts_with('.') || name.find('/') != std::string::npos;
}

void raiseNeeded(SecondsTable& table, const Url& url, double seconds) {
    auto [entry, added] = table.try_emplace(url, seconds);
    if (!added) entry->second = std::max(entry->second, seconds);
}

// The latest mask-track end in a grade's masks (0 without a track).
double maskTrackEnd(const Grade& grade) {
    double end = 0;
    if (grade.masks)
        for (const auto& mask : *grade.masks)
            if (mask.track) end = std::max(end, mask.track->end);
    return end;
}

std::optional<Stamp> stampOf(const struct stat& info) {
    if (!S_ISREG(info.st_mode) || info.st_size <= 0) return std::nullopt;
    return Stamp{{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)},
                 static_cast<std::int64_t>(info.st_size),
                 static_cast<std::int64_t>(info.st_mtim.tv_sec),
                 static_cast<std::int64_t>(info.st_mtim.tv_nsec)};
}

// Whether the candidate's standardized URL is one the project's items have, other
// than the original's own.
bool takenByAnother(const Url& original, const Url& candidate, const URLSet& projectURLs) {
    std::optional<Url> standardized;
    const Url& standardCandidate =
        isStandardizedFileURL(candidate) ? candidate : standardized.emplace(standardizedFileURL(candidate));
    return projectURLs.contains(standardCandidate) && standardizedFileURL(original) != standardCandidate;
}

// A candidate opened once, read-only, without following a link: its stamp, its
// readability and its content all come from the one file it was when opened.
class OpenedCandidate {
public:
    // The path of a URL that passed the safe local file check.
    explicit OpenedCandidate(const std::string& path) : file_(RegularFile::open(path)) {
        if (file_ && file_->size() > 0)
            stamp_ = Stamp{{file_->device(), file_->inode()}, file_->size(), file_->modifiedSeconds(),
                           file_->modifiedNanoseconds()};
    }
    // A regular file of at least one byte: lstat would say the same of it.
    const std::optional<Stamp>& stamp() const { return stamp_; }
    // The open file, for a still's header read, handed over.
    std::optional<StillInput> takeInput() {
        if (!file_) return std::nullopt;
        std::optional<StillInput> input = StillInput::fromFile(std::move(*file_));
        file_.reset();
        return input;
    }

private:
    std::optional<RegularFile> file_;
    std::optional<Stamp> stamp_;
};

bool fitsRawLimits(std::int64_t width, std::int64_t height) {
    return width >= 1 && height >= 1 && width <= kMaxRawSide && height <= kMaxRawSide &&
           width * height <= kMaxRawPixels;
}

// LibRaw is the only RAW reader here, so a file it cannot size is no RAW original,
// whatever its kind.
bool probeRaw(const std::string& path) {
    RawSession raw;
    if (!raw.hasHandle() || raw.open(path) != RawStep::ok) return false;
    const RawFileFacts facts = raw.facts();
    return fitsRawLimits(facts.rawWidth, facts.rawHeight);
}

bool fitsStill(const std::optional<StillSize>& size, const std::string& extension) {
    const StillFileType expected = stillFileTypeFor(extension);
    return expected != StillFileType::unknown && size && size->format == expected && size->width > 0 && size->height > 0;
}

// The content probe of a still or RAW file whose URL already passed the safe local
// file check.
bool probeCheckedStill(const Url& url, const std::string& extension) {
    if (rawExtensions().contains(extension)) return probeRaw(url.path());
    return stillFileTypeFor(extension) != StillFileType::unknown && fitsStill(readStillSize(url), extension);
}

// Whether the readability test is the system's own: then a candidate that opened for
// reading has passed it, and asking again would only repeat the look-up.
bool isSystemReadability(const ReadableTest& readable) {
    const auto* function = readable.target<bool (*)(const std::string&)>();
    return function && *function == &isReadableFile;
}

void replaceURL(Url& url, const std::unordered_map<Url, Url>& relinked) {
    if (auto found = relinked.find(url); found != relinked.end()) url = found->second;
}

}  // namespace

std::string notFoundMessage(const std::string& name) {
    return "Couldn\u2019t find a readable original named \u201C" + name + "\u201D. Check the exact name and folder.";
}

std::string mismatchMessage(const std::string& name) {
    return "\u201C" + name +
           "\u201D doesn\u2019t match the expected media or saved edits. Choose the folder with its original file.";
}

std::optional<Stamp> lstatStamp(const Url& url) {
    const std::string path = url.path();
    struct stat info {};
    if (path.empty() || ::lstat(path.c_str(), &info) != 0) return std::nullopt;
    return stampOf(info);
}

bool stampsUnchanged(const StampTable& stamps) {
    return std::all_of(stamps.begin(), stamps.end(),
                       [](const auto& entry) { return lstatStamp(entry.first) == entry.second; });
}

std::unordered_map<Url, std::vector<Url>> groupByFolder(const std::vector<Url>& urls) {
    std::unordered_map<Url, std::vector<Url>> groups;
    for (const Url& url : urls) groups[standardizedFileURL(url).deletingLastPathComponent()].push_back(url);
    return groups;
}

void sortByPath(std::vector<Url>& folders) {
    std::stable_sort(folders.begin(), folders.end(),
                     [](const Url& a, const Url& b) { return canonicalCompare(a.path(), b.path()) < 0; });
}

bool probeClip(const Url& url, bool needsSound, double neededSeconds, const CancellationToken& cancel) {
    MediaReadOptions options;
    options.cancellation = cancel;
    const MediaAsset asset = MediaAsset::open(url, options);
    const MediaTrack* video = asset.firstVideoTrack();
    if (!video) return false;
    const double duration = asset.duration().seconds();
    if (needsSound && asset.tracks(MediaKind::audio).empty()) return false;
    return video->naturalSize.width > 0 && video->naturalSize.height > 0 && std::isfinite(duration) &&
           duration > 0 && neededSeconds <= duration + kDurationSlack;
}

bool probeStill(const Url& url) { return isSafeLocalFileURL(url) && probeCheckedStill(url, extensionOf(url)); }

std::vector<Match> match(const Request& request, const Url& chosen, const IdentitySet& presentIdentities,
                         const URLSet& projectURLs, const SecondsTable& neededSeconds, const URLSet& needsSound,
                         const Checks& checks) {
    checkChosenFolder(chosen);

    // The wanted names by key, each original pointing at its key.
    WantedNames wanted(request.originals.size());
    std::vector<std::string> names;
    std::vector<std::size_t> keyOf;
    names.reserve(request.originals.size());
    keyOf.reserve(request.originals.size());
    std::string key;
    for (const Url& original : request.originals) {
        names.push_back(original.lastPathComponent());
        keyOf.push_back(wanted.add(nameKeyInto(names.back(), key)));
    }
    listWantedEntries(chosen, wanted);
    if (request.originals.empty()) return {};

    // Every candidate is the chosen folder's path and a name the folder listed, so its
    // last component is that name and the rest is the same for all: whether that rest
    // is the chosen folder's path is answered once.
    const std::string folderPath = chosen.path();
    std::string candidatePath = Url::percentDecode(chosen.encodedPath()).value_or(std::string());
    if (!chosen.encodedPath().ends_with('/')) candidatePath += '/';
    const std::size_t prefix = candidatePath.size();
    const bool inFolder = prefix > 1 && std::string_view(candidatePath).substr(0, prefix - 1) == folderPath;

    const bool systemReadability = isSystemReadability(checks.readable);
    IdentitySet used;
    used.reserve(request.originals.size());
    std::vector<Match> matches;
    matches.reserve(request.originals.size());
    for (std::size_t i = 0; i < request.originals.size(); ++i) {
        stopIfCancelled(checks.cancel);
        const Url& original = request.originals[i];
        const std::string& name = names[i];
        // The candidate is named as the folder lists it: the same name, letter case
        // included, under canonical equivalence (a file system keeps names as bytes,
        // so the precomposed and decomposed spellings of one name are different paths).
        const std::string* listed = wanted.listed(keyOf[i]);
        std::optional<Url> candidate;
        std::optional<OpenedCandidate> opened;
        if (listed && inFolder && canonicallyEqual(*listed, name)) {
            candidate = chosen.appendingPathComponent(*listed);
            candidatePath.resize(prefix);
            candidatePath += *listed;
            // Opening refuses links, folders and other special files; the stamp is
            // that of the file opened.
            if (isSafeLocalFileURL(*candidate)) opened.emplace(candidatePath);
        }
        if (!opened || !opened->stamp() || (!systemReadability && !checks.readable(candidatePath)))
            throw Problem(notFoundMessage(name));
        const Stamp* stamp = &*opened->stamp();

        if (presentIdentities.contains(stamp->identity) || !used.insert(stamp->identity).second)
            throw Problem(kSameFile);
        if (!projectURLs.empty() && takenByAnother(original, *candidate, projectURLs)) throw Problem(kSameFile);

        bool fits = false;
        const std::string extension = extensionOfName(name);
        if (const StillFileType still = stillFileTypeFor(extension); still != StillFileType::unknown) {
            std::optional<StillInput> input = opened->takeInput();
            fits = input && fitsStill(readStillSize(*input), extension);
        } else if (clipExtensions().contains(extension)) {
            const auto needed = neededSeconds.find(original);
            try {
                fits = probeClip(*candidate, needsSound.contains(original),
                                 needed == neededSeconds.end() ? 0 : needed->second, checks.cancel);
            } catch (...) {
                stopIfCancelled(checks.cancel);  // a cancelled probe is no mismatch
                fits = false;
            }
        } else if (rawExtensions().contains(extension)) {
            fits = probeRaw(candidatePath);
        }
        stopIfCancelled(checks.cancel);
        if (!fits) throw Problem(mismatchMessage(name));
        matches.push_back({original, std::move(*candidate), *stamp});
    }
    return matches;
}

Result relink(const Session& document, const Dialogs& dialogs, MainExecutor& main, const Checks& checks) {
    // 1. The scan: every saved URL checked, the missing ones gathered with the
    //    seconds their items need.
    std::vector<Url> missing;
    URLSet missingSet;
    URLSet projectURLs;
    SecondsTable needed;
    for (const Frame& item : document.items) {
        const Url& url = item.url;
        if (!isSafeLocalFileURL(url) || !supportedExtensions().contains(extensionOf(url)) ||
            !projectURLs.insert(standardizedFileURL(url)).second)
            throw Problem(kInvalidOriginal);
        if (checks.readable(url.path())) continue;
        if (isUnsafeFilename(url)) throw Problem(kUnsafeFilename);
        if (!missingSet.insert(url).second) continue;
        missing.push_back(url);
        raiseNeeded(needed, url, item.trim ? item.trim->end : 0);
        raiseNeeded(needed, url, maskTrackEnd(item.grade));
        if (item.alternate) raiseNeeded(needed, url, maskTrackEnd(*item.alternate));
    }
    if (missing.empty()) return {document, {}};

    // 3-5. What the timeline needs of every source, the sounds, the files in use.
    if (document.timeline)
        for (const auto& cut : *document.timeline) raiseNeeded(needed, cut.source, cut.end);
    if (document.canvas)
        for (const auto& layer : document.canvas->layers) raiseNeeded(needed, layer.source, layer.end);
    URLSet sounds;
    if (document.audioMix)
        for (const auto& sound : document.audioMix->sounds) {
            raiseNeeded(needed, sound.source, sound.end);
            sounds.insert(sound.source);
        }
    IdentitySet identities;
    for (const Frame& item : document.items) {
        if (missingSet.contains(item.url)) continue;
        if (const auto stamp = lstatStamp(item.url)) identities.insert(stamp->identity);
    }

    // 6-7. One folder at a time, in path order.
    std::unordered_map<Url, std::vector<Url>> groups = groupByFolder(missing);
    std::vector<Url> folders;
    folders.reserve(groups.size());
    for (const auto& [folder, originals] : groups) folders.push_back(folder);
    sortByPath(folders);

    std::unordered_map<Url, Url> relinked;
    StampTable accepted;
    std::vector<Url> chosenFolders;
    for (const Url& folder : folders) {
        stopIfCancelled(checks.cancel);
        const Request request{folder, groups.at(folder)};
        std::unordered_set<std::string> names;
        for (const Url& original : request.originals)
            if (!names.insert(nameKey(original.lastPathComponent())).second) throw Problem(kCapitalization);
        stopIfCancelled(checks.cancel);

        Url chosen;
        std::vector<Match> matches;
        for (;;) {
            chosen = callOnMain<Url>(main, checks.cancel,
                                     [ask = dialogs.askFolder, request] { return ask(request); });
            try {
                matches = match(request, chosen, identities, projectURLs, needed, sounds, checks);
                break;
            } catch (const Cancelled&) {
                throw;
            } catch (...) {
                const std::exception_ptr error = std::current_exception();
                callOnMain<void>(main, checks.cancel, [report = dialogs.reportProblem, error] { report(error); });
                stopIfCancelled(checks.cancel);
            }
        }
        callOnMain<void>(main, checks.cancel,
                         [review = dialogs.review, request, chosen] { review(request, chosen); });

        for (Match& found : matches) {
            identities.insert(found.stamp.identity);
            const Url standardCandidate = standardizedFileURL(found.candidate);
            projectURLs.insert(standardCandidate);
            accepted.insert_or_assign(found.candidate, found.stamp);
            if (standardCandidate != standardizedFileURL(found.original))
                relinked.insert_or_assign(found.original, found.candidate);
        }
        chosenFolders.push_back(chosen);
    }
    stopIfCancelled(checks.cancel);
    if (!stampsUnchanged(accepted)) throw Problem(kChangedDuringReview);

    // 10. The relinked copy: every URL that is a key of the table, exactly.
    Result result{document, std::move(chosenFolders)};
    Session& copy = result.document;
    for (std::size_t i = 0; i < copy.items.size(); ++i)
        if (relinked.contains(copy.items[i].url)) copy.items.update(i, [&](Frame& item) { replaceURL(item.url, relinked); });
    if (copy.selected) replaceURL(*copy.selected, relinked);
    if (copy.timeline)
        for (auto& cut : *copy.timeline) replaceURL(cut.source, relinked);
    if (copy.canvas)
        for (auto& layer : copy.canvas->layers) replaceURL(layer.source, relinked);
    if (copy.audioMix)
        for (auto& sound : copy.audioMix->sounds) replaceURL(sound.source, relinked);
    return result;
}

}  // namespace kelmo::OriginalRelink
