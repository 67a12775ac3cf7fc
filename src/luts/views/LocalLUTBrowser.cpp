/*
 * Gathers LUT options from searched folders, picked files, looks and the saved catalog, previews
 * them on the current shot and writes the selected one into the grade. Slow work goes through
 * `work_` to the vault's executor, `background_` or a preview queue, and its results return to the
 * main executor, where the browser's state changes. Opening starts the catalog, the folder search
 * and the previews independently, so the methods must cope with `catalog_` or `previews_` still
 * being null. The selection, the input flag and the strength form one request, which drives the
 * large preview and which applying compares with what that preview shows. `savedIDs_` ties listed
 * options to library entries and is filled by catalog loads, by identification and by saves.
 */
#include "luts/views/LocalLUTBrowser.h"

#include <algorithm>

#include "engine/develop/Looks.h"
#include "luts/CubeFolders.h"
#include "platform/core/CanonicalText.h"
#include "platform/core/Problem.h"
#include "platform/core/Whitespace.h"
#include "studio/Studio.h"

namespace kelmo {
namespace {

// A file's name without its extension ("Teal 2.cube" gives "Teal 2").
std::string fileStem(const Url& url) {
    std::string name = url.lastPathComponent();
    const std::string extension = url.pathExtension();
    // The extra 1 removes the dot: "Teal 2.cube" has 11 characters and its extension 4, so 6
    // remain. A name without an extension stays whole.
    if (!extension.empty()) name.resize(name.size() - extension.size() - 1);
    return name;
}

std::vector<LUTOption> optionsOfFiles(const std::vector<Url>& urls) {
    std::vector<LUTOption> options;
    options.reserve(urls.size());
    for (const Url& url : urls) options.push_back({fileStem(url), url});
    return options;
}

// The sources that are filled by a background search. The constructor gives exactly these an entry
// in `folderTasks_`, so check this before calling `folderTasks_.at`.
bool isFolderSource(LUTSource source) { return source == LUTSource::resolve || source == LUTSource::downloads; }

// Call this only inside a catch block; elsewhere `std::current_exception` is null.
std::string describeCurrent() { return describeFailure(std::current_exception()); }

}  // namespace

std::string_view rawValue(LUTSource source) {
    switch (source) {
        case LUTSource::resolve: return "Resolve";
        case LUTSource::downloads: return "Downloads";
        case LUTSource::myLooks: return "My looks";
        case LUTSource::saved: return "Saved";
        case LUTSource::files: return "Files";
    }
    // Reached only by a value outside the enumerators. Without a default case, compilers can warn
    // when a new source has no name here.
    return {};
}

LocalLUTBrowser::LocalLUTBrowser(Studio& studio, bool asInput, std::shared_ptr<LUTVault> vault,
                                 std::shared_ptr<LUTBrowserAccess> access, QObject* parent)
    : QObject(parent),
      studio_(studio),
      asInput_(asInput),
      vault_(std::move(vault)),
      access_(access ? std::move(access) : std::make_shared<StudioLUTBrowserAccess>(studio)),
      background_(QueueExecutor::concurrent("Kelmo.lutBrowser", 2)),
      preparing_(studio.main()),
      detailTask_(studio.main()) {
    // Each folder source has its own task, so choosing a new Downloads folder cancels that search
    // and leaves a running Resolve search alone.
    for (LUTSource source : {LUTSource::resolve, LUTSource::downloads})
        folderTasks_.emplace(source, std::make_unique<KeyedTask<LUTSource>>(studio.main()));
}

LocalLUTBrowser::~LocalLUTBrowser() {
    // Running work stops at its next check; then none of it may still run once the
    // browser is gone, since it reports to the main executor and reads the previews'
    // and the program's shared state, which need not outlive the browser.
    for (auto& [source, task] : folderTasks_) task->cancel();
    preparing_.cancel();
    detailTask_.cancel();
    // Results already posted to the main executor hold a weak pointer to this; they find it
    // expired and return before touching the browser. Resetting it before the close also lets a
    // queued identification return without computing its ID.
    life_.reset();
    work_.close();
}

// --- Bindings --------------------------------------------------------------------------------

void LocalLUTBrowser::setSource(LUTSource source) {
    // Setting the source already shown changes nothing, so `autoSource_` keeps its value too.
    if (source == source_) return;
    assign(source_, source, Property::source);
    // A pick made here ends the automatic choice. Otherwise an empty Resolve search finishing
    // later could move the user to My looks.
    if (autoSource_) assign(autoSource_, false, Property::autoSource);
}

void LocalLUTBrowser::setFavoritesOnly(bool on) {
    if (on == favoritesOnly_) return;
    assign(favoritesOnly_, on, Property::favoritesOnly);
    if (autoSource_) assign(autoSource_, false, Property::autoSource);
}

void LocalLUTBrowser::setSearchText(std::string text) { assign(searchText_, std::move(text), Property::searchText); }
void LocalLUTBrowser::setSelection(std::optional<LUTOption> option) {
    assign(selection_, std::move(option), Property::selection);
}
void LocalLUTBrowser::setStrength(double strength) { assign(strength_, strength, Property::strength); }
void LocalLUTBrowser::setExpanded(bool on) { assign(expanded_, on, Property::expanded); }
void LocalLUTBrowser::setComparing(bool on) { assign(comparing_, on, Property::comparing); }
void LocalLUTBrowser::setSearchFocused(bool on) { assign(searchFocused_, on, Property::searchFocused); }
void LocalLUTBrowser::setLibraryError(std::optional<std::string> text) {
    assign(libraryError_, std::move(text), Property::libraryError);
}
void LocalLUTBrowser::setAsInput(bool on) { assign(asInput_, on, Property::asInput); }
void LocalLUTBrowser::setNotice(std::optional<std::string> text) { assign(notice_, std::move(text), Property::notice); }

// --- Opening and the catalog -------------------------------------------------------------------

void LocalLUTBrowser::open() {
    // Opening again reads the catalog again unless a load is running. A folder that is already
    // listed is not searched again, and previews that exist are kept.
    loadCatalog();
    loadFolder(source_);
    preparePreviews();
}

void LocalLUTBrowser::loadCatalog() {
    if (catalogLoading_) return;
    catalogLoading_ = true;
    std::weak_ptr<int> alive = life_;
    MainExecutor* main = &studio_.main();
    work_.post(vault_->executor(), [this, alive, main, vault = vault_] {
        std::optional<LUTVault::Catalog> loaded;
        std::string failure;
        try {
            loaded = vault->load();
        } catch (...) {
            failure = describeCurrent();
        }
        main->post([this, alive, vault, loaded = std::move(loaded), failure = std::move(failure)] {
            if (alive.expired()) return;
            // Cleared after success and failure alike, so a later call can try again.
            catalogLoading_ = false;
            if (loaded) {
                applyCatalog(*loaded);
                return;
            }
            // After a failure an empty catalog stands in, so `identityPending` stops reporting a
            // wait and `identify` starts no work.
            assign(catalog_, LUTVault::Catalog{vault->folder(), {}}, Property::catalog);
            assign(libraryError_, failure, Property::libraryError);
        });
    });
}

void LocalLUTBrowser::applyCatalog(const LUTVault::Catalog& catalog) {
    for (const auto& [id, entry] : catalog.entries) {
        const LUTOption builtIn{entry.builtIn.value_or(std::string()), std::nullopt};
        // Assigned over the existing map without clearing it, so identities found by `identify`
        // survive a reload. An ID whose entry has left the catalog does no harm: `savedEntry`
        // looks it up in the catalog and finds nothing.
        savedIDs_.insert_or_assign(LUTVault::option(catalog, builtIn, id), id);
    }
    // The identities are updated before the catalog, so whoever reacts to the catalog change can
    // already look up its entries.
    emit changed(Property::savedIDs);
    assign(catalog_, catalog, Property::catalog);
}

// --- What is listed ----------------------------------------------------------------------------

std::optional<LUTRequest> LocalLUTBrowser::currentRequest() const {
    if (!selection_) return std::nullopt;
    // An input LUT is requested at full strength whatever the slider holds: with `strength_` at
    // 0.4 the request carries 1.0 as input and 0.4 otherwise.
    return LUTRequest{resolvedOption(*selection_), asInput_, asInput_ ? 1.0 : strength_};
}

std::vector<LUTOption> LocalLUTBrowser::sourceOptions() const {
    // The favorites filter wins over the source: with it on, even Files lists catalog entries.
    // Before the catalog arrives the list is empty, and `isLoading` tells that apart from a
    // library with nothing in it.
    if (favoritesOnly_ || source_ == LUTSource::saved) {
        if (!catalog_) return {};
        return LUTVault::entriesAsOptions(*catalog_, favoritesOnly_, asInput_);
    }
    switch (source_) {
        case LUTSource::files: return chosenFiles_;
        case LUTSource::myLooks: {
            std::vector<LUTOption> options;
            // The built-in looks are not offered as input LUTs; the custom looks are listed in
            // both cases.
            if (!asInput_)
                for (auto name : Engine::kBuiltInLookNames) options.push_back({std::string(name), std::nullopt});
            for (auto& name : studio_.customLookNames()) options.push_back({std::move(name), std::nullopt});
            return options;
        }
        default: {
            // A folder that has not been searched yet gives an empty list, the same as one without
            // LUTs; `isLoading` separates the two by whether the key exists.
            const auto found = folderLists_.find(source_);
            return found == folderLists_.end() ? std::vector<LUTOption>{} : found->second;
        }
    }
}

std::vector<LUTOption> LocalLUTBrowser::visibleOptions() const {
    std::vector<LUTOption> options = sourceOptions();
    const std::string_view text = trimmingWhitespace(searchText_);
    // A search of nothing but whitespace filters nothing.
    if (text.empty()) return options;
    const std::string needle = searchFolded(text);
    const auto contains = [&](std::string_view haystack) {
        return searchFolded(haystack).find(needle) != std::string::npos;
    };
    std::erase_if(options, [&](const LUTOption& option) {
        if (contains(option.name)) return false;
        // A file also matches by the folder directly around it: searching "Film" keeps "Film/Teal
        // 2.cube" though its name lacks the word. Folders further up are not searched, and options
        // without a file match by name alone.
        return !(option.url && contains(option.url->deletingLastPathComponent().lastPathComponent()));
    });
    return options;
}

bool LocalLUTBrowser::isLoading() const {
    // A failed load ends the wait too, through `libraryError_`.
    if (favoritesOnly_ || source_ == LUTSource::saved) return !catalog_ && !libraryError_;
    if (isFolderSource(source_)) return !folderLists_.contains(source_);
    return false;
}

// --- Folders and files -------------------------------------------------------------------------

void LocalLUTBrowser::loadFolder(LUTSource source) {
    if (!isFolderSource(source) || folderLists_.contains(source)) return;
    // Access is requested here, before the work moves to the background; the search gets just the
    // resulting folder.
    const std::optional<Url> folder = access_->grantLUTFolderAccess(source == LUTSource::downloads, false);
    auto background = work_.on(*background_);
    folderTasks_.at(source)->start<std::vector<LUTOption>>(
        source, background,
        [folder](const CancellationToken& cancel) {
            std::vector<Url> folders;
            // Without a granted folder the search still runs, over no folders, and its result is
            // stored like any other, which ends the loading state.
            if (folder) folders.push_back(*folder);
            return optionsOfFiles(findCubeFiles(folders, cancel));
        },
        [this, source](std::vector<LUTOption> options) {
            // Read before the list is moved into the map on the next line.
            const bool empty = options.empty();
            folderLists_.insert_or_assign(source, std::move(options));
            emit changed(Property::folderLists);
            // If the opening source turns out empty and the user has picked nothing, the browser
            // moves from Resolve to My looks. It assigns `source_` directly because `setSource` is
            // for explicit picks. As input it stays, since My looks would lack the built-in looks
            // there.
            if (autoSource_ && source == LUTSource::resolve && source_ == LUTSource::resolve && empty && !asInput_)
                assign(source_, LUTSource::myLooks, Property::source);
            // The first folder search to finish settles the automatic choice, whichever folder it
            // was, so later results never move the source.
            if (autoSource_) assign(autoSource_, false, Property::autoSource);
        });
}

void LocalLUTBrowser::chooseFolder(LUTSource source) {
    if (!isFolderSource(source)) return;
    // Without access the present list and any running search stay as they are.
    if (!access_->grantLUTFolderAccess(source == LUTSource::downloads, true)) return;
    // A search of the previous folder must not deliver its list after the new choice.
    folderTasks_.at(source)->cancel();
    // The old list has to go first, because `loadFolder` returns at once for a source that has
    // one.
    if (folderLists_.erase(source)) emit changed(Property::folderLists);
    loadFolder(source);
}

void LocalLUTBrowser::chooseFiles() {
    const std::vector<Url> urls = access_->choosePreviewFiles();
    if (urls.empty()) return;
    access_->rememberFileAccess(urls);
    std::vector<LUTOption> options = optionsOfFiles(urls);
    // Copied before the list is moved away below. The early return on no files guarantees that
    // there is a first one.
    const LUTOption first = options.front();
    assign(chosenFiles_, std::move(options), Property::chosenFiles);
    // A leftover search text or the favorites filter could hide the files just picked, so both are
    // cleared before the source switches and the first file is selected.
    setSearchText({});
    setFavoritesOnly(false);
    setSource(LUTSource::files);
    setSelection(first);
    setExpanded(false);
    setSearchFocused(false);
}

// --- What the library knows --------------------------------------------------------------------

std::optional<LUTVault::Entry> LocalLUTBrowser::savedEntry(const LUTOption& option) const {
    // Nothing is returned in three cases: the catalog has not loaded, the option has not been
    // identified, or its ID has no entry, as for a LUT that was identified but is not in the
    // library.
    if (!catalog_) return std::nullopt;
    const auto id = savedIDs_.find(option);
    if (id == savedIDs_.end()) return std::nullopt;
    const auto entry = catalog_->entries.find(id->second);
    if (entry == catalog_->entries.end()) return std::nullopt;
    return entry->second;
}

LUTOption LocalLUTBrowser::resolvedOption(const LUTOption& option) const {
    if (!catalog_) return option;
    const auto id = savedIDs_.find(option);
    // An option without a recorded ID is still passed to the vault, with no ID.
    return LUTVault::option(*catalog_, option, id == savedIDs_.end() ? std::nullopt : std::optional(id->second));
}

std::optional<Url> LocalLUTBrowser::linkedFile(const LUTOption& option) const {
    if (option.url) return option.url;
    if (!previews_) return std::nullopt;
    // An option without its own URL is looked up by name in the links of the shot the previews
    // were made from, so it names the same file that the previews had.
    const auto& luts = previews_->shot().luts;
    const auto found = luts.find(option.name);
    return found == luts.end() ? std::nullopt : std::optional(found->second);
}

LUTVault::Asset LocalLUTBrowser::assetOf(const LUTOption& option, std::optional<Cube> cube) const {
    std::string name = option.name;
    // "Film/Teal" becomes "Film-Teal" in the asset only; the file below is still looked up under
    // the unchanged option name.
    std::replace(name.begin(), name.end(), '/', '-');
    return {std::move(name), linkedFile(option), std::move(cube)};
}

void LocalLUTBrowser::recordID(const LUTOption& option, std::string id) {
    savedIDs_.insert_or_assign(option, std::move(id));
    emit changed(Property::savedIDs);
}

void LocalLUTBrowser::identify(const LUTOption& option) {
    // There is nothing to do for an option already identified or while the library is empty, since
    // no entry could match. The previews are needed because `assetOf` finds the linked file
    // through their shot.
    if (savedIDs_.contains(option) || !catalog_ || catalog_->entries.empty() || !previews_) return;
    // Repeated calls for the same option while its ID is being computed stop here, so a repainting
    // tile can ask freely.
    if (!identifying_.insert(option).second) return;
    std::weak_ptr<int> alive = life_;
    MainExecutor* main = &studio_.main();
    // The asset is built here on the calling side because it reads the browser's state; the worker
    // gets its own copy.
    work_.post(vault_->executor(), [this, alive, main, option, asset = assetOf(option, std::nullopt)] {
        if (alive.expired()) return;
        std::string id;
        try {
            id = LUTVault::assetID(asset);
        } catch (...) {
            // Not identified: counts as not saved, and is not asked again.
        }
        main->post([this, alive, option, id = std::move(id)]() mutable {
            if (alive.expired()) return;
            identifying_.erase(option);
            recordID(option, std::move(id));
        });
    });
}

bool LocalLUTBrowser::identityPending() const {
    if (!selection_) return false;
    // Until the catalog is there, nobody can say whether the selection is saved, so the answer is
    // pending. With an empty catalog it is settled at once, without an ID.
    if (!catalog_) return true;
    if (catalog_->entries.empty()) return false;
    return !savedIDs_.contains(*selection_);
}

bool LocalLUTBrowser::hasFile(const LUTOption& option) const {
    // A built-in look has neither a URL nor, normally, a link in the album, and `save` turns such
    // options away.
    return option.url.has_value() || studio_.album().luts.contains(option.name);
}

void LocalLUTBrowser::save(const LUTOption& listed, std::optional<bool> favorite) {
    // `saving_` admits one save at a time. It is set below before any work is queued and cleared
    // in `finish`, which both the success and the failure paths reach.
    if (!previews_ || saving_ || !hasFile(listed)) return;
    const LUTOption stored = resolvedOption(listed);
    assign(saving_, true, Property::saving);

    // The cube comes from the option's lane, then the library saves on its executor;
    // neither step is cancelled, and the browser waits for both when it goes, so the
    // save completes even when the sheet closes meanwhile (and its scope is there for
    // the second step).
    std::weak_ptr<int> alive = life_;
    MainExecutor* main = &studio_.main();
    // Called from the worker queues, so it only posts; the browser's state changes on the main
    // executor after the check that it is still alive.
    const auto finish = [this, alive, main, listed, favorite](std::optional<LUTVault::Saved> saved,
                                                              std::string failure) {
        main->post([this, alive, listed, favorite, saved = std::move(saved), failure = std::move(failure)] {
            if (alive.expired()) return;
            if (saved) {
                // Recorded under the option as the user sees it, which may differ from the
                // resolved one that was saved. Without this the listed tile might not find its new
                // entry.
                recordID(listed, saved->id);
                applyCatalog(saved->catalog);
                // No `favorite` value means a plain save; true or false means that the star was
                // set or cleared, and each has its own notice.
                setNotice(!favorite ? "Saved to library" : *favorite ? "Saved to Favorites" : "Removed from Favorites");
            } else {
                assign(libraryError_, failure, Property::libraryError);
            }
            assign(saving_, false, Property::saving);
        });
    };
    // The worker gets a pointer to the scope rather than the browser. It stays valid because the
    // destructor closes the scope while its members still exist.
    const TaskScope* scope = &work_;
    work_.keep(
        previews_->lane(stored).queue(),
        [scope, previews = previews_, vault = vault_, stored, favorite, finish,
         asset = assetOf(stored, std::nullopt)]() mutable {
            try {
                // Runs on the lane's own queue, with a fresh token that nothing cancels, so the
                // destructor's cancelling does not stop a save.
                asset.cube = previews->lane(stored).cube(stored, *previews, CancellationToken());
            } catch (...) {
                finish(std::nullopt, describeCurrent());
                return;
            }
            scope->keep(vault->executor(), [vault, asset = std::move(asset), favorite, finish] {
                try {
                    finish(vault->save(asset, favorite), {});
                } catch (...) {
                    finish(std::nullopt, describeCurrent());
                }
            });
        });
}

bool LocalLUTBrowser::previewReady() const {
    const auto request = currentRequest();
    // Only the option is compared, so the preview counts as ready while a new strength renders.
    // With a detail at 0.5 and the slider at 0.6 this is true, yet `applyOrThrow` does nothing
    // until the detail at 0.6 arrives.
    return request && detail_ && detail_->request.option == request->option && previews_;
}

// --- Previews ----------------------------------------------------------------------------------

void LocalLUTBrowser::preparePreviews() {
    // The previews are made once and keep the snapshot they began with; `applyOrThrow` checks that
    // it is still current.
    if (previews_) return;
    auto snapshot = studio_.currentGradeSnapshot();
    // Without a current grade nothing starts and no error is set, so a later call can try again.
    if (!snapshot) return;
    auto background = work_.on(*background_);
    preparing_.start<std::shared_ptr<const LUTPreviews>>(
        0, background,
        [snapshot = std::move(*snapshot)](const CancellationToken& cancel) -> std::shared_ptr<const LUTPreviews> {
            throwIfCancelled(cancel);
            return std::make_shared<const LUTPreviews>(snapshot, cancel);
        },
        [this](std::shared_ptr<const LUTPreviews> previews) {
            assign(previews_, std::move(previews), Property::previews);
        },
        [this](std::exception_ptr failure) {
            // `previews_` stays null after a failure, so rendering, identifying, saving and
            // applying all return early.
            assign(frameError_, describeFailure(failure), Property::frameError);
        });
}

void LocalLUTBrowser::renderDetail(const std::optional<LUTRequest>& request) {
    if (request && detailTask_.key() == request) return;  // already shown or on its way
    // An error belongs to the request that failed and must not stay beside the next one.
    if (detailError_) assign(detailError_, std::nullopt, Property::detailError);
    if (!request || !previews_) {
        // With nothing to show, a running render is cancelled as well, so it cannot bring back a
        // picture after the detail is dropped.
        detailTask_.cancel();
        if (detail_) assign(detail_, std::nullopt, Property::detail);
        return;
    }
    auto queue = work_.on(previews_->detailQueue());
    // The previous detail stays in place until this render ends, so the preview does not go blank
    // between requests. The result is stored with its request, which lets `applyOrThrow` tell an
    // older picture from the wanted one.
    detailTask_.start<LUTPreviews::Result>(
        *request, queue,
        [previews = previews_, request = *request](const CancellationToken& cancel) {
            return previews->detail(request.option, request.asInput, request.strength, cancel);
        },
        [this, request = *request](LUTPreviews::Result result) {
            assign(detail_, Detail{request, std::move(result)}, Property::detail);
        },
        [this](std::exception_ptr failure) {
            assign(detail_, std::nullopt, Property::detail);
            assign(detailError_, describeFailure(failure), Property::detailError);
        });
}

void LocalLUTBrowser::renderTile(TileSlot& slot, const LUTOption& option, std::function<void(TileOutcome)> done) {
    // `done` is not called in this case, so the caller has to ask again once the previews exist.
    if (!previews_) return;
    auto lane = work_.on(previews_->lane(option).queue());
    slot.start<pixel::Bitmap>(
        {option, asInput_}, lane,
        [previews = previews_, option, asInput = asInput_](const CancellationToken& cancel) {
            return previews->lane(option).tile(option, asInput, *previews, cancel);
        },
        [done](pixel::Bitmap tile) { done({std::move(tile), {}}); },
        [done](std::exception_ptr failure) { done({std::nullopt, describeFailure(failure)}); });
}

// --- Applying ----------------------------------------------------------------------------------

void LocalLUTBrowser::apply() {
    try {
        applyOrThrow();
    } catch (...) {
        // Failures end up in the preview's error text and do not reach the caller.
        assign(detailError_, describeCurrent(), Property::detailError);
    }
}

void LocalLUTBrowser::applyOrThrow() {
    if (!previews_) return;
    const auto request = currentRequest();
    // Apply acts only on the request that the large preview shows.
    if (!request || !detail_ || !(detail_->request == *request)) return;
    const GradeSnapshot& shot = previews_->shot();
    // The names below come from the snapshot's links, so those must still be the document's.
    if (!studio_.isGradeSnapshotCurrent(shot) || !(studio_.album().luts == shot.luts)) throw Problem(kShotChanged);
    // The new grade is worked out before anything is written, so a failure here leaves the
    // library, the album and the grade untouched.
    const Grade grade = gradeApplyingLUT(request->option, asInput_, request->strength, shot);

    // Looks without a file skip this block: there is no cube to register and no link to add.
    if (const auto& url = request->option.url) {
        const std::string name = lookName(shot.luts, request->option);
        const std::optional<Cube>& cube = detail_->result.cube;
        // Checked before the first write, so a missing cube does not leave a half-made link.
        if (!cube) throw Problem(kLUTUnavailable);
        // A cube under the name that was read from another file is not this LUT.
        const auto origin = studio_.libraryOrigins().find(name);
        // Registration is skipped only when the name exists and its recorded origin is this very
        // file; a name without a recorded origin is registered again.
        if (!studio_.library().contains(name) || origin == studio_.libraryOrigins().end() || !(origin->second == *url))
            studio_.registerLibraryCube(name, *cube, *url);
        const auto linked = studio_.album().luts.find(name);
        // An album that already links the name to this file is left alone, so applying the same
        // LUT again schedules no save here.
        if (linked == studio_.album().luts.end() || !(linked->second == *url)) {
            Session album = studio_.album();
            album.luts.insert_or_assign(name, *url);
            studio_.replaceSession(std::move(album));
            studio_.scheduleSaves();
        }
    }
    // Applied after the cube and its link are in place, so the grade does not refer to a name that
    // is yet to be registered.
    studio_.applyGrade(grade);
    // Reached only after the grade was applied; the early returns and the failures above leave the
    // browser open.
    if (dismiss_) dismiss_();
}

}  // namespace kelmo
