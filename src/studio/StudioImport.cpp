// Media import: dropped or chosen URLs walked into new items (folders give their
// direct contents in file-browser order), the project limit, log clips converted on
// the way in, and the merge into the document as one undo step with one message.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <unordered_set>

#include "engine/cameras/CameraTransform.h"
#include "platform/core/FileNameOrder.h"
#include "records/FileKinds.h"
#include "studio/LongTask.h"
#include "studio/Studio.h"

namespace kelmo {

namespace {

constexpr const char* kReadingFiles = "Reading files…";
constexpr const char* kReadingCameras = "Reading camera profiles…";
constexpr const char* kTooManyItems = "A project can save up to 20,000 files. Split this import across projects.";
// Access is remembered in groups of this size so that a cancel is noticed between groups: 70 URLs
// go as 32, 32 and 6.
constexpr std::size_t kGrantBatch = 32;

bool isCubeURL(const Url& url) { return lowercaseExtension(url.lastPathComponent()) == "cube"; }

// stat follows symbolic links, so a link to a folder counts as a folder. A path that is empty or
// cannot be looked up gives false.
bool isDirectoryPath(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A folder is a file URL with a directory path, or one the file system reports as a
// directory; a URL that cannot be looked up counts as a file.
bool isFolder(const Url& url) {
    if (!url.isFileURL()) return false;
    // A trailing slash settles it without touching the disk. A folder that no longer exists still
    // passes here, and listFolder then returns nothing for it.
    if (!url.encodedPath().empty() && url.encodedPath().back() == '/') return true;
    return isDirectoryPath(url.path());
}

// One entry of a dropped folder.
struct FolderEntry {
    std::string name;
    Url url;
    bool directory = false;
};

// The direct contents of a folder without hidden files, in name order; empty when
// the folder cannot be listed.
std::vector<FolderEntry> listFolder(const Url& folder) {
    std::vector<FolderEntry> entries;
    std::error_code error;
    std::filesystem::directory_iterator it(folder.path(), error), end;
    if (error) return {};
    const Url base = Url::fromFilePath(folder.path(), true);
    for (; it != end; it.increment(error)) {
        if (error) return {};
        std::string name = it->path().filename().string();
        // Hidden entries are dropped here, before they can be counted as skipped.
        if (name.empty() || name.front() == '.') continue;
        std::error_code kindError;
        // A failed lookup gives false, so the entry is treated as a file and judged by its path in
        // expandImportURLs.
        bool directory = it->is_directory(kindError);
        entries.push_back({name, base.appendingPathComponent(name, directory), directory});
    }
    // Directory iteration has no defined order. The sort fixes the order in which shots join the
    // set, and the first new one becomes the current shot.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const FolderEntry& a, const FolderEntry& b) { return Studio::fileNameLess(a.name, b.name); });
    return entries;
}

Frame newItem(const Url& url) {
    Frame frame;
    frame.url = url;
    frame.needsBalance = lowercaseExtension(url.path()) == "rw2";
    return frame;
}

// A single conversion is reported by the short name of the first item's camera transform, if its
// title is known. Otherwise the count is given: 3 yields "3 clips converted to Rec.709".
std::string convertedMessage(const std::vector<Frame>& items, std::size_t converted) {
    if (converted == 1 && !items.empty()) {
        if (auto transform = CameraTransform::fromTitle(items.front().grade.camera)) return transform->shortName();
    }
    return std::to_string(converted) + (converted == 1 ? " clip" : " clips") + " converted to Rec.709";
}

}  // namespace

// --- Names and URLs -----------------------------------------------------------------------

Url Studio::standardizedFileURL(const Url& url) { return kelmo::standardizedFileURL(url); }

bool Studio::fileNameLess(const std::string& a, const std::string& b) { return kelmo::fileNameLess(a, b); }

void Studio::setCameraDetector(CameraInput::Detector detector) { cameraDetector_ = std::move(detector); }

// Keeps a running task owned by the studio. Tasks whose work has ended are released only on the
// next call, so the list does not grow with every import.
void Studio::holdTask(std::shared_ptr<LongTask> task) {
    std::erase_if(backgroundTasks_, [](const auto& held) { return held->workEnded(); });
    backgroundTasks_.push_back(std::move(task));
}

// --- The add command ----------------------------------------------------------------------

std::optional<Studio::OpenPanelRequest> Studio::chooseFilesToAdd() {
    if (busy_ || openingProject_ || importingLooks_) return std::nullopt;
    stopPlayback(true);
    return OpenPanelRequest{.title = "Add photos or clips", .prompt = "Add", .folders = true, .multiple = true};
}

void Studio::newProjectFromFiles(const std::vector<Url>& urls, bool newProject) {
    if (busy_ || importingLooks_ || openingProject_) return;
    // Adding files stops a playing clip where it is, also for a small drop that is
    // merged at once: the new current shot's read would otherwise stop it and lose
    // the playhead.
    stopPlayback(true);
    // The size test comes first, so a large drop is not probed for folders on this thread. A small
    // drop without folders is expanded right here; anything else goes to a background task.
    const bool immediate = urls.size() < kImmediateDropLimit && std::none_of(urls.begin(), urls.end(), isFolder);
    if (immediate) {
        // A new project starts from an empty list, so files already in the current set are not
        // treated as duplicates.
        ImportBatch batch = expandImportURLs(urls, newProject ? ShotList{} : album_.items, CancellationToken::none(),
                                             environment_.fileAccess);
        importFiles(std::move(batch), urls, newProject);
        return;
    }
    CancellationToken token = beginOperation(kReadingFiles);
    ShotList existing = newProject ? ShotList{} : album_.items;  // shared, not copied
    auto alive = this->alive();
    holdTask(LongTask::start<ImportBatch>(
        main(), token,
        [urls, existing = std::move(existing), grants = environment_.fileAccess](const CancellationToken& cancel) {
            return expandImportURLs(urls, existing, cancel, grants);
        },
        [this, alive, urls, newProject](TaskOutcome<ImportBatch> outcome) {
            if (alive.expired()) return;
            // The operation must end before the import goes on: importFiles may begin another one
            // in prepareCameraInputs, or reach startLUTImport, which returns at once while busy_
            // is set.
            endOperation();
            if (outcome.cancelled || !outcome.value) return;  // nothing added, nothing said
            importFiles(std::move(*outcome.value), urls, newProject);
        }));
}

// Works only from its arguments and touches no studio state, so it can run on a background task as
// well as directly. A cancel returns what was gathered so far, and the background caller discards
// it.
Studio::ImportBatch Studio::expandImportURLs(const std::vector<Url>& urls, const ShotList& existing,
                                             const CancellationToken& cancel, const FileAccess* grants) {
    for (std::size_t at = 0; at < urls.size(); at += kGrantBatch) {
        if (cancel.isCancelled()) return {};
        std::vector<Url> group(urls.begin() + at, urls.begin() + std::min(urls.size(), at + kGrantBatch));
        if (grants) grants->rememberFileAccess(group, false);
    }

    // Seeded with the shots already in the set and extended as items are found, so a file dropped
    // both directly and inside its folder is added once.
    std::unordered_set<Url> seen;
    seen.reserve(existing.size() + urls.size());
    for (const auto& item : existing) seen.insert(item.url);

    ImportBatch batch;
    for (const auto& url : urls) {
        // URLs that are not files are passed over without counting as skipped.
        if (!url.isFileURL()) continue;
        if (cancel.isCancelled()) return batch;
        // Only cubes named directly in the drop are collected as LUTs. One inside a folder goes
        // through the same support test as its neighbours.
        if (isCubeURL(url)) {
            batch.cubes.push_back(url);
            continue;
        }
        std::vector<FolderEntry> entries;
        if (isFolder(url)) entries = listFolder(url);
        else entries.push_back({url.lastPathComponent(), url, false});
        for (const auto& entry : entries) {
            if (cancel.isCancelled()) return batch;
            // Subfolders of a dropped folder are never items, whatever their names.
            if (entry.directory || !isSupportedFile(entry.url.path())) {
                ++batch.skipped;
                continue;
            }
            Url item = standardizedFileURL(entry.url);
            // A duplicate is left out without raising the skipped count, which lets mergeImport
            // tell "already in this set" from "not supported".
            if (seen.insert(item).second) batch.items.push_back(newItem(item));
        }
    }
    return batch;
}

void Studio::importFiles(ImportBatch batch, const std::vector<Url>& urls, bool newProject) {
    // Equal counts mean every URL was a cube, so this is purely a LUT import. With two cubes and a
    // photo the counts are 2 and 3, and mergeImport starts the cubes instead.
    if (!batch.cubes.empty() && batch.cubes.size() == urls.size() && !newProject) {
        startLUTImport(batch.cubes, false);
        return;
    }
    // The limit is checked before any camera is read, and a batch over it is refused whole, cubes
    // included. For a new project only the batch counts.
    const std::size_t total = batch.items.size() + (newProject ? 0 : album_.items.size());
    if (total > kProjectItemLimit) {
        setIssue(std::string(kTooManyItems));
        return;
    }
    const bool clips = std::any_of(batch.items.begin(), batch.items.end(),
                                   [](const Frame& item) { return isClipFile(item.url.path()); });
    // One clip is enough to send the whole batch, stills included, through camera preparation.
    if (autoCamera_ && clips) {
        prepareCameraInputs(std::move(batch), urls, newProject);
        return;
    }
    mergeImport(std::move(batch.items), batch.skipped, urls, batch.cubes, newProject);
}

void Studio::prepareCameraInputs(ImportBatch batch, std::vector<Url> urls, bool newProject) {
    stopPlayback(true);
    CancellationToken token = beginOperation(kReadingCameras);
    CameraInput::Detector detect = cameraDetector();
    auto alive = this->alive();
    // The task gets its own copy because the batch moves into the completion handler, which still
    // needs its skipped count and cubes.
    std::vector<Frame> items = batch.items;
    holdTask(LongTask::start<CameraInput::Prepared>(
        main(), token,
        [items = std::move(items), detect](const CancellationToken& cancel) {
            return CameraInput::prepare(items, true, cancel, detect);
        },
        [this, alive, batch = std::move(batch), urls = std::move(urls),
         newProject](TaskOutcome<CameraInput::Prepared> outcome) mutable {
            if (alive.expired()) return;
            endOperation();
            // A failure merges nothing. Cancellation ends quietly, while a standard exception's
            // text becomes the issue.
            if (outcome.error) {
                try {
                    std::rethrow_exception(outcome.error);
                } catch (const Cancelled&) {
                } catch (const std::exception& error) {
                    setIssue(std::string(error.what()));
                } catch (...) {
                }
                return;
            }
            if (outcome.cancelled || !outcome.value) return;
            const std::size_t converted = outcome.value->converted.size();
            std::vector<Frame> prepared = std::move(outcome.value->frames);
            // Built before the next line moves the frames away.
            const std::string text = convertedMessage(prepared, converted);
            mergeImport(std::move(prepared), batch.skipped, urls, batch.cubes, newProject);
            // Left out when files were skipped or cubes came along, since those cases report their
            // own messages.
            if (converted > 0 && batch.skipped == 0 && batch.cubes.empty()) showMessage(text);
        }));
}

void Studio::mergeImport(std::vector<Frame> items, std::int64_t skipped, const std::vector<Url>& urls,
                         const std::vector<Url>& cubes, bool newProject) {
    if (newProject) {
        // Without items the open project stays as it is, and cubes in the drop are not imported.
        if (items.empty()) {
            showMessage("Choose photos or videos for your new project");
            return;
        }
        Session session;
        session.selected = items.front().url;
        session.items = std::move(items);
        session.luts = album_.luts;
        didOpenProject(std::move(session), {}, std::nullopt);
        // Must follow didOpenProject: startLUTImport notes the current shot when it starts, and
        // its completion links the cubes into the document open at that time.
        if (!cubes.empty()) startLUTImport(cubes, false);
        return;
    }

    // Started before the merge, so it notes the shot that was current until now. Once a new item
    // is selected that shot no longer matches, and the cubes are linked without being applied to
    // the new one.
    if (!cubes.empty()) startLUTImport(cubes, false);
    if (!items.empty()) {
        recordUndo();  // the whole import is one undo step
        view_.setChoosing(false);
        view_.setMarked({});
        const Url first = items.front().url;
        Session next = album_;
        for (auto& item : items) next.items.push_back(std::move(item));
        // The items go in under the old selection first, so the document already holds the new
        // shot when the selection moves to it. The copy is kept for that second step.
        replaceSession(next);
        next.selected = first;
        replaceSession(std::move(next));
        scheduleSaves();
        reconcilePreviews();
        if (skipped >= 1) showMessage("Skipped " + std::to_string(skipped) + " unsupported files");
        return;
    }

    // Nothing new: a dropped file whose picture failed to load is selected again, so
    // its read is retried.
    for (const auto& url : urls) {
        const Url item = standardizedFileURL(url);
        if (!failures_.contains(item)) continue;
        // Only the selection changes, so no undo step is recorded.
        changeSession([&](Session& next) { next.selected = item; });
        scheduleSaves();
        reconcilePreviews();
        return;
    }
    showMessage(skipped > 0 ? "No new supported photos or clips" : "Already in this set");
    if (!source_) reconcilePreviews();
}

}  // namespace kelmo
