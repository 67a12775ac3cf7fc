#pragma once
// The LUT browser's model: what the sheet lists (the LUTs of each source and the
// search), what the personal library knows of each LUT (saved, favourite), saving and
// starring, the previews of the current shot and the apply, which is the browser's one
// change to the document. The sheet and its tiles read this state and call these
// operations; a new browser is made each time the sheet opens, and closing it drops
// everything here.
//
// All state lives on the main thread. Slow work (walking folders, preparing and
// rendering previews, computing library ids, reading and writing the library) runs
// elsewhere and writes back on the main thread only while the browser still exists and
// the work's key is current. None of it outlives the browser: going, the browser
// cancels it, keeps what has not started from starting and waits for what runs; a
// library save always completes, the browser waiting for it.
#include <QObject>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "luts/LUTPreviews.h"
#include "luts/LUTVault.h"
#include "luts/views/LUTBrowserAccess.h"
#include "platform/dispatch/KeyedTask.h"
#include "platform/dispatch/QueueExecutor.h"
#include "platform/dispatch/TaskScope.h"
#include "projects/LUTOption.h"
#include "studio/Publish.h"

namespace kelmo {

class Studio;

// Where the listed LUTs come from, in the order the sheet offers them.
enum class LUTSource { resolve, downloads, myLooks, saved, files };
std::string_view rawValue(LUTSource source);  // "Resolve", "Downloads", "My looks", "Saved", "Files"

// One preview request: a LUT in a role at a strength (1 as camera input).
struct LUTRequest {
    LUTOption option;
    bool asInput = false;
    double strength = 1;
    friend bool operator==(const LUTRequest&, const LUTRequest&) = default;
};

}  // namespace kelmo

template <>
struct std::hash<kelmo::LUTRequest> {
    std::size_t operator()(const kelmo::LUTRequest& r) const {
        std::size_t h = std::hash<kelmo::LUTOption>{}(r.option);
        h = h * 31 + (r.asInput ? 1 : 0);
        return h * 31 + std::hash<double>{}(r.strength);
    }
};

namespace kelmo {

class LocalLUTBrowser : public QObject {
    Q_OBJECT

public:
    enum class Property {
        catalog, savedIDs, favoritesOnly, saving, libraryError, notice, source, autoSource, searchText,
        chosenFiles, folderLists, selection, strength, expanded, comparing, previews, detail, frameError,
        detailError, searchFocused, asInput,
    };
    Q_ENUM(Property)

    // The large preview and the request it was rendered for.
    struct Detail {
        LUTRequest request;
        LUTPreviews::Result result;
    };

    // A tile as it came back: the picture, or the sentence of its failure.
    struct TileOutcome {
        std::optional<pixel::Bitmap> tile;
        std::string failure;
    };
    using TileSlot = KeyedTask<std::pair<LUTOption, bool>>;

    // A browser for the studio's current shot, previewing and applying LUTs as the
    // camera input (`asInput`) or as looks, with the personal library `vault`. `access`
    // gives the granted folders and the panel (the studio's own when none).
    LocalLUTBrowser(Studio& studio, bool asInput, std::shared_ptr<LUTVault> vault,
                    std::shared_ptr<LUTBrowserAccess> access = nullptr, QObject* parent = nullptr);
    ~LocalLUTBrowser() override;

    // --- State (read) -----------------------------------------------------------------
    Studio& studio() const { return studio_; }
    bool asInput() const { return asInput_; }
    const std::shared_ptr<LUTVault>& vault() const { return vault_; }
    const std::optional<LUTVault::Catalog>& catalog() const { return catalog_; }
    const std::unordered_map<LUTOption, std::string>& savedIDs() const { return savedIDs_; }
    bool favoritesOnly() const { return favoritesOnly_; }
    bool saving() const { return saving_; }
    const std::optional<std::string>& libraryError() const { return libraryError_; }
    const std::optional<std::string>& notice() const { return notice_; }
    LUTSource source() const { return source_; }
    bool autoSource() const { return autoSource_; }
    const std::string& searchText() const { return searchText_; }
    const std::vector<LUTOption>& chosenFiles() const { return chosenFiles_; }
    const std::map<LUTSource, std::vector<LUTOption>>& folderLists() const { return folderLists_; }
    const std::optional<LUTOption>& selection() const { return selection_; }
    double strength() const { return strength_; }
    bool expanded() const { return expanded_; }
    bool comparing() const { return comparing_; }
    const std::shared_ptr<const LUTPreviews>& previews() const { return previews_; }
    const std::optional<Detail>& detail() const { return detail_; }
    const std::optional<std::string>& frameError() const { return frameError_; }
    const std::optional<std::string>& detailError() const { return detailError_; }
    bool searchFocused() const { return searchFocused_; }

    // --- Bindings of the sheet (write) ------------------------------------------------
    // A change of the source or the favourites filter also ends the one automatic
    // switch of the source.
    void setSource(LUTSource source);
    void setFavoritesOnly(bool on);
    void setSearchText(std::string text);
    void setSelection(std::optional<LUTOption> option);
    void setStrength(double strength);
    void setExpanded(bool on);
    void setComparing(bool on);
    void setSearchFocused(bool on);
    void setNotice(std::optional<std::string> text);
    // The "LUT library" alert's OK.
    void setLibraryError(std::optional<std::string> text);
    // The role picker: tiles and the large preview follow the new role.
    void setAsInput(bool on);
    // Closes the sheet; `apply` calls it on success.
    void setDismiss(std::function<void()> dismiss) { dismiss_ = std::move(dismiss); }

    // --- Operations -------------------------------------------------------------------
    // The sheet opened: loads the catalog, lists the current source and prepares the
    // previews.
    void open();
    // The library's catalog, loaded on its executor; a failure leaves an empty catalog
    // of the library folder and the sentence in libraryError.
    void loadCatalog();
    void applyCatalog(const LUTVault::Catalog& catalog);

    std::optional<LUTRequest> currentRequest() const;
    std::vector<LUTOption> sourceOptions() const;
    std::vector<LUTOption> visibleOptions() const;
    bool isLoading() const;

    // Lists a folder source once (after a new grant, again): the remembered folder's
    // .cube files, walked in the background.
    void loadFolder(LUTSource source);
    // The folder panel for a folder source; a chosen folder is listed anew.
    void chooseFolder(LUTSource source);
    // The "Preview LUTs" panel; the chosen files become the "Files" source.
    void chooseFiles();

    std::optional<LUTVault::Entry> savedEntry(const LUTOption& option) const;
    LUTOption resolvedOption(const LUTOption& option) const;
    // Finds the option's library id once, when the library has entries.
    void identify(const LUTOption& option);
    bool identityPending() const;
    bool hasFile(const LUTOption& option) const;
    // Saves the option into the library (`favorite` none), or sets its favourite flag;
    // ignored while another save runs.
    void save(const LUTOption& option, std::optional<bool> favorite);
    bool previewReady() const;

    // Prepares the current shot for previews, once.
    void preparePreviews();
    // Renders the large preview of a request, cancelling the one before; none clears it.
    void renderDetail(const std::optional<LUTRequest>& request);
    // The tile of an option in the browser's role into `slot` (one per tile view), on
    // the option's lane; `done` runs on the main thread while the slot still wants it.
    void renderTile(TileSlot& slot, const LUTOption& option, std::function<void(TileOutcome)> done);
    // Applies the request of the large preview to the current shot and closes the
    // sheet; a failure goes to detailError and changes nothing.
    void apply();

signals:
    void changed(kelmo::LocalLUTBrowser::Property property);

private:
    template <class T, class V>
    void assign(T& field, V&& value, Property property) {
        publish(*this, field, std::forward<V>(value), property);
    }
    void recordID(const LUTOption& option, std::string id);
    std::optional<Url> linkedFile(const LUTOption& option) const;
    LUTVault::Asset assetOf(const LUTOption& option, std::optional<Cube> cube) const;
    void applyOrThrow();

    Studio& studio_;
    bool asInput_;
    std::shared_ptr<LUTVault> vault_;
    std::shared_ptr<LUTBrowserAccess> access_;
    std::function<void()> dismiss_;

    std::optional<LUTVault::Catalog> catalog_;
    std::unordered_map<LUTOption, std::string> savedIDs_;
    bool favoritesOnly_ = false;
    bool saving_ = false;
    std::optional<std::string> libraryError_, notice_;
    LUTSource source_ = LUTSource::resolve;
    bool autoSource_ = true;
    std::string searchText_;
    std::vector<LUTOption> chosenFiles_;
    std::map<LUTSource, std::vector<LUTOption>> folderLists_;
    std::optional<LUTOption> selection_;
    double strength_ = 1.0;
    bool expanded_ = false, comparing_ = false;
    std::shared_ptr<const LUTPreviews> previews_;
    std::optional<Detail> detail_;
    std::optional<std::string> frameError_, detailError_;
    bool searchFocused_ = false;

    // Background work: the folder walks, the preparation, the large preview, and the
    // identities asked for (each once).
    std::shared_ptr<QueueExecutor> background_;
    std::map<LUTSource, std::unique_ptr<KeyedTask<LUTSource>>> folderTasks_;
    KeyedTask<int> preparing_;
    KeyedTask<LUTRequest> detailTask_;
    std::unordered_set<LUTOption> identifying_;
    bool catalogLoading_ = false;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);  // background work holds it weakly
    // Every task the browser hands to another thread, closed by the destructor.
    TaskScope work_;
};

inline constexpr const char* kShotChanged = "The shot changed. Reopen the LUT browser.";
inline constexpr const char* kLUTUnavailable = "The LUT is unavailable. Select it again.";

}  // namespace kelmo
