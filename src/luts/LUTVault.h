#pragma once
// The personal LUT library: a folder of .cube files that the user copied in from the
// LUT browser, and the catalog "Library.json" beside them, which maps each LUT's
// identity to its file name, to the built-in look it stands for (if any) and to a
// favourite flag. A LUT is known by its content, not by its path: the same bytes saved
// twice are one entry, and a file whose bytes changed is another LUT.
//
// The library serves one request at a time: loads and saves run on its serial
// executor (and are serialised besides, for callers that run them elsewhere). The
// library keeps no catalog in memory; every load and save reads "Library.json" again,
// and callers keep the catalog value that the last one returned.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/cubes/Cube.h"
#include "platform/core/Url.h"
#include "platform/dispatch/Executor.h"
#include "projects/LUTOption.h"

namespace kelmo {

class LUTVault {
public:
    struct Entry {
        std::string filename;                // the saved file, directly in the folder; ends in ".cube"
        std::optional<std::string> builtIn;  // the built-in look the entry stands for
        bool favorite = false;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // The catalog as one load or save found it. Keys are LUT ids: "look:" and the name
    // for a built-in look, else the Base64 SHA-256 of the file's bytes.
    struct Catalog {
        Url folder;  // the library folder the catalog was read from
        std::map<std::string, Entry> entries;
        friend bool operator==(const Catalog&, const Catalog&) = default;
    };

    // What a caller offers to the library.
    struct Asset {
        std::string name;                 // the display name, with "/" already replaced by "-"
        std::optional<Url> url;           // the .cube file; none for a built-in look
        std::optional<Cube> cube;         // what the user saw: a save checks that the file still holds it
    };

    struct Saved {
        Catalog catalog;
        std::string id;  // the asset's LUT id
    };

    // The library in `folder` (absolute; made by the first save), serving requests on
    // `executor`, with its verified copies made in `temporaryFolder`.
    LUTVault(std::string folder, std::shared_ptr<Executor> executor, std::string temporaryFolder);
    // The program's library: "Kelmo/LUTs" in the user's data folder, on one serial
    // queue. Made on first use and never released.
    static const std::shared_ptr<LUTVault>& shared();

    const std::string& folderPath() const { return folder_; }
    const Url& folder() const { return folderURL_; }
    // Where loads, saves and identities of the browser run, one at a time.
    Executor& executor() const { return *executor_; }

    // The catalog in the folder; an empty one when there is no "Library.json" (nothing
    // is made). Entries whose files are gone are left out. Throws Problem: the file is
    // unreadable or not in the format; "The saved LUT catalog is invalid."; "Restore the
    // saved copy of NAME in your LUT library." for a saved file that is a link or no
    // regular file.
    Catalog load() const;

    // Saves the asset into the library, or changes the favourite flag of its entry:
    // `favorite` none keeps an existing entry as it is, true or false sets the flag (and
    // saves the LUT first when it is not yet there). Returns the new catalog and the id.
    // Throws the load's failures, the identity's and the verified copy's, "The LUT
    // changed. Choose it again." and the file system's errors; a failed save leaves the
    // catalog and the folder as they were.
    Saved save(const Asset& asset, std::optional<bool> favorite) const;

    // The LUT id of the asset. Throws "This look is unavailable." for a name without a
    // file that is no built-in look, and the bounded read's failures.
    static std::string assetID(const Asset& asset);
    // The file's bytes: a local file URL ending in ".cube" (any letter case) naming a
    // regular file of 1 to 47,999,999 bytes. Throws "Choose a local .cube file." or
    // "Choose a .cube file smaller than 48 MB.".
    static std::vector<std::uint8_t> readImport(const Asset& asset);
    // The bytes to store and their id, checked to load as a cube (and as the asset's
    // cube, when it has one) through a copy in the temporary folder that is always
    // removed. A built-in look is baked into a 33-point .cube.
    std::pair<std::string, std::vector<std::uint8_t>> exportCopy(const Asset& asset) const;
    // Removes the file; ignores every failure.
    static void removeFile(const Url& url);

    // The catalog's entries as choices, sorted in the file browser's order: built-in
    // entries as the look itself (left out with `excludeBuiltIns`), others as the saved
    // file named by its file name without extension.
    static std::vector<LUTOption> entriesAsOptions(const Catalog& catalog, bool favoritesOnly, bool excludeBuiltIns);
    // The saved copy of an option when `id` names a file entry, else `fallback`.
    static LUTOption option(const Catalog& catalog, const LUTOption& fallback, const std::optional<std::string>& id);

    // The built-in look baked into .cube text: its look over a 33-point identity lattice
    // of sRGB code values, `cube` standing for a look that is a cube (Winter). Throws
    // "This look is unavailable." when the look has nothing to bake.
    static std::string bakedLookText(const std::string& name, const std::optional<Cube>& cube);

private:
    Catalog loadLocked() const;
    void writeCatalog(const Catalog& catalog) const;
    std::string chooseFileName(const std::string& base, bool fileAsset) const;

    std::string folder_;
    Url folderURL_;
    std::shared_ptr<Executor> executor_;
    std::string temporary_;
    mutable std::mutex serving_;
};

// The library's refusals.
inline constexpr const char* kCatalogInvalid = "The saved LUT catalog is invalid.";
inline constexpr const char* kChooseLocalCube = "Choose a local .cube file.";
inline constexpr const char* kCubeTooLarge = "Choose a .cube file smaller than 48 MB.";
inline constexpr const char* kLookUnavailable = "This look is unavailable.";
inline constexpr const char* kLUTChangedOnDisk = "The LUT changed on disk. Reload it before saving or sharing.";
inline constexpr const char* kLUTChanged = "The LUT changed. Choose it again.";

}  // namespace kelmo
