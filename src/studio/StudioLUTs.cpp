// .cube files in the look library: the LUT open panels, importing files as looks or
// as the current shot's camera input under unique link names, and loading the files
// a reopened document links.
//
// Every imported cube remembers the file it was read from. A document links LUTs by
// name, and two projects may link different files under one name: a library entry
// counts as that document's LUT only when it came from the linked file, so a project
// never renders with another project's cube of the same name.
#include <algorithm>

#include "engine/cameras/CameraTransform.h"
#include "studio/LongTask.h"
#include "studio/Studio.h"

namespace kelmo {

namespace {

constexpr const char* kLUTMoved =
    "A LUT moved. Restore it to its original location or reset the affected grades before exporting.";

bool isBuiltInName(const std::string& name) {
    return Engine::isBuiltInLookName(name) || cameraTransformsByTitle().contains(name);
}

std::string fileStem(const Url& url) {
    std::string name = url.lastPathComponent();
    const std::string extension = url.pathExtension();
    if (!extension.empty()) name.resize(name.size() - extension.size() - 1);
    return name;
}

struct LoadedLUT {
    std::string name;  // the link name, for linked files
    Url url;
    std::optional<Cube> cube;  // none: the file could not be loaded
};

}  // namespace

// --- The open panels and the entry ----------------------------------------------------------

std::optional<Studio::OpenPanelRequest> Studio::chooseLUTFiles(bool camera) {
    if (importingLooks_ || busy_) return std::nullopt;
    stopPlayback(true);
    return OpenPanelRequest{.title = camera ? "Choose camera conversion LUT" : "Import looks",
                            .multiple = !camera,
                            .extensions = {"cube"}};
}

void Studio::lutFilesChosen(const std::vector<Url>& urls, bool camera) {
    if (urls.empty()) return;
    rememberFileAccess(urls, false);
    startLUTImport(urls, camera);
}

void Studio::startLUTImport(const std::vector<Url>& urls, bool camera) {
    if (urls.empty() || importingLooks_ || busy_) return;
    stopPlayback(true);
    std::optional<Url> start;
    if (auto current = currentFrame()) start = current->url;
    setImportingLooks(true);
    importLUTFiles(urls, std::move(start), camera);
}

void Studio::registerLibraryCube(const std::string& name, Cube cube, std::optional<Url> origin) {
    editLibrary().insert_or_assign(name, std::move(cube));
    if (origin) libraryOrigins_.insert_or_assign(name, std::move(*origin));
    else libraryOrigins_.erase(name);
    ++libraryRevision_;
}

// --- Importing files -----------------------------------------------------------------------------

void Studio::importLUTFiles(std::vector<Url> urls, std::optional<Url> start, bool camera) {
    auto alive = this->alive();
    holdTask(LongTask::start<std::vector<LoadedLUT>>(
        main(), CancellationToken(),
        [urls](const CancellationToken& cancel) {
            std::vector<LoadedLUT> loaded;
            for (const auto& url : urls) {
                if (cancel.isCancelled()) break;  // only when the studio goes away
                LoadedLUT one{{}, url, std::nullopt};
                try {
                    one.cube = Cube::load(url);
                } catch (...) {
                    // Named in the report; the other files still count.
                }
                loaded.push_back(std::move(one));
            }
            return loaded;
        },
        [this, alive, start = std::move(start), camera](TaskOutcome<std::vector<LoadedLUT>> outcome) {
            if (alive.expired()) return;
            std::vector<std::string> imported, failed;
            for (auto& one : outcome.value.value_or(std::vector<LoadedLUT>{})) {
                if (!one.cube) {
                    failed.push_back(one.url.lastPathComponent());
                    continue;
                }
                // The same file keeps its link name; a new one gets a free name.
                const std::string name = lookName(album_.luts, LUTOption{fileStem(one.url), one.url});
                registerLibraryCube(name, std::move(*one.cube), one.url);
                // Registering a LUT is not undone.
                changeSession([&](Session& next) { next.luts.insert_or_assign(name, one.url); });
                imported.push_back(name);
            }
            setImportingLooks(false);
            scheduleSaves();

            auto current = currentFrame();
            if (!imported.empty() && start && current && current->url == *start) {
                if (camera) {
                    setCameraInput(std::nullopt, imported.front());
                } else {
                    view_.setShowCustom(true);
                    if (imported.size() == 1) applyLibraryLook(imported.front());
                    refreshLookTiles();
                }
                renderCurrent();
            }

            if (!failed.empty()) {
                std::string names;
                for (const auto& name : failed) names += (names.empty() ? "" : ", ") + name;
                setIssue("Couldn’t load " + names +
                         ". Choose unit-range 1D .cube files or 3D cubes with 2–65 points per side.");
            } else if (imported.size() == 1) {
                showMessage("Imported " + imported.front());
            } else {
                showMessage("Imported " + std::to_string(imported.size()) + " looks");
            }
        }));
}

// --- Linked LUTs of a reopened document -------------------------------------------------------------

LUTTable Studio::unloadedLinks() const {
    LUTTable links;
    for (const auto& [name, url] : album_.luts) {
        if (isBuiltInName(name) && library_->contains(name)) continue;
        auto origin = libraryOrigins_.find(name);
        if (library_->contains(name) && origin != libraryOrigins_.end() && origin->second == url) continue;
        links.emplace(name, url);
    }
    return links;
}

bool Studio::loadUnloadedLinks() {
    if (importingLooks_) return false;
    auto links = unloadedLinks();
    if (links.empty()) return false;
    setImportingLooks(true);
    loadLinkedLUTs(std::move(links));
    return true;
}

void Studio::resumeProject() {
    if (!hasContent() || busy_ || openingProject_ || importingLooks_) return;
    if (project_->needsResume) {
        // The project file's folder first, then the file, both writable; then what the set refers to.
        if (project_->url) {
            restoreFileAccess(project_->url->deletingLastPathComponent(), true);
            restoreFileAccess(*project_->url, true);
        }
        askOriginalsAccess(album_);
    }
    setHomeRequested(false);  // the main window shows the set again
    // A set only returned to from the welcome screen has nothing left to finish.
    if (project_->needsResume) finishResume();
}

void Studio::finishResume() {
    indexedMovies_.reset();
    if (project_->needsResume) {
        project_->needsResume = false;
        emit changed(Property::project);
    }
    if (!loadUnloadedLinks()) reconcilePreviews();
}

void Studio::loadLinkedLUTs(LUTTable links) {
    // A cube under a link's name that came from another file is not this document's:
    // it leaves the library now, before anything renders with it.
    bool dropped = false;
    for (const auto& [name, url] : links) {
        if (isBuiltInName(name) || !library_->contains(name)) continue;
        auto origin = libraryOrigins_.find(name);
        if (origin != libraryOrigins_.end() && origin->second == url) continue;
        editLibrary().erase(name);
        libraryOrigins_.erase(name);
        dropped = true;
    }
    if (dropped) ++libraryRevision_;

    auto alive = this->alive();
    holdTask(LongTask::start<std::vector<LoadedLUT>>(
        main(), CancellationToken(),
        [links](const CancellationToken& cancel) {
            std::vector<LoadedLUT> loaded;
            for (const auto& [name, url] : links) {
                if (cancel.isCancelled()) break;  // only when the studio goes away
                LoadedLUT one{name, url, std::nullopt};
                try {
                    one.cube = Cube::load(url);
                } catch (...) {
                    // A file that cannot be loaded shows as a moved LUT on the shots that need it.
                }
                loaded.push_back(std::move(one));
            }
            return loaded;
        },
        [this, alive](TaskOutcome<std::vector<LoadedLUT>> outcome) {
            if (alive.expired()) return;
            for (auto& one : outcome.value.value_or(std::vector<LoadedLUT>{})) {
                if (!one.cube) continue;
                editLibrary().insert_or_assign(one.name, std::move(*one.cube));
                libraryOrigins_.insert_or_assign(one.name, one.url);
            }
            ++libraryRevision_;
            setImportingLooks(false);
            for (const auto& item : album_.items) {
                if (!isMissingLUT(item)) continue;
                setIssue(std::string(kLUTMoved));
                break;
            }
            reconcilePreviews();
        }));
}

}  // namespace kelmo
