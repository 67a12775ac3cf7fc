/*
 * Keeps a folder of saved LUT files beside a JSON catalog that maps an identity to a file name, an
 * optional built-in look name and a favorite flag. The identity is a hash of the file's bytes, or
 * a prefixed name for a built-in look, so saving the same content again finds the existing entry.
 * A save loads the catalog, works out the identity, makes a verified copy, picks a free name,
 * writes the file and writes the catalog last. load and save hold the same lock throughout, and
 * loadLocked relies on its caller for it. The listing functions work on a catalog already loaded
 * and touch neither the disk nor the lock.
 */
#include "luts/LUTVault.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>

#include "engine/develop/Looks.h"
#include "platform/core/CanonicalText.h"
#include "platform/core/FileNameOrder.h"
#include "platform/core/Problem.h"
#include "platform/core/Product.h"
#include "platform/core/Sha256.h"
#include "platform/core/Whitespace.h"
#include "platform/dispatch/QueueExecutor.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/SafeFile.h"
#include "platform/files/UserFolders.h"
#include "platform/pixel/RenderContext.h"
#include "records/JsonFields.h"
#include "records/Uuid.h"

namespace kelmo {

// The catalog's entry objects: "filename" and "favorite" required, "builtIn" written
// only when set (a missing member or null reads as none), other members ignored.
void writeJson(JsonWriter& writer, const LUTVault::Entry& entry);
void readJson(JsonValue value, LUTVault::Entry& entry);

namespace {

constexpr const char* kCatalogName = "Library.json";
// The catalog is a small table; anything larger is not the library's.
constexpr std::int64_t kCatalogLimit = 8 * 1024 * 1024;
constexpr const char* kCatalogUnreadable = "The LUT library’s catalog couldn’t be read.";
constexpr const char* kCatalogMalformed =
    "The LUT library’s catalog couldn’t be read because it isn’t in the correct format.";
// The longest base of a saved file's name, in UTF-8 bytes.
constexpr std::size_t kBaseLimit = 220;
// Lattice points per axis: 33 × 33 × 33 gives 35,937 table rows in a baked look.
constexpr int kBakedPoints = 33;

// One table drives both reading and writing, so a field added here takes part in both directions.
constexpr auto kEntryFields = std::make_tuple(field("filename", &LUTVault::Entry::filename),
                                              field("builtIn", &LUTVault::Entry::builtIn),
                                              field("favorite", &LUTVault::Entry::favorite));

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Changes the letters A to Z and leaves other bytes alone, so UTF-8 sequences pass through intact
// and the locale plays no part.
std::string lowercasedASCII(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The file's name without its last extension ("Teal 2.cube" gives "Teal 2").
std::string stem(const std::string& filename) {
    const auto dot = filename.rfind('.');
    // A dot in first place does not start an extension: ".cube" stays ".cube" instead of becoming
    // an empty name.
    return dot == std::string::npos || dot == 0 ? filename : filename.substr(0, dot);
}

// The name and place of the file do not enter the identity: two copies of the same bytes share
// one, and a single changed byte gives another.
std::string idOf(const std::vector<std::uint8_t>& bytes) {
    return sha256Base64(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Base64 has no colon, so the prefix keeps a look's identity from ever equalling a file's hash.
std::string builtInID(const std::string& name) { return "look:" + name; }

// The base name of a saved file: the name without white space at its ends and without
// leading dots, at most 220 bytes cut between characters, "Look" when nothing is left.
// A "/" or a zero byte, which a file name cannot hold, becomes "-".
std::string baseName(const std::string& name) {
    // Trimming comes before the dots are dropped, so dots behind leading spaces go as well: "
    // ..My/Look" becomes "..My/Look", then "..My-Look", then "My-Look". A name of dots alone ends
    // up empty and gives "Look".
    std::string base(trimmingWhitespace(name));
    for (char& c : base)
        if (c == '/' || c == '\0') c = '-';
    const std::size_t dots = base.find_first_not_of('.');
    base.erase(0, dots == std::string::npos ? base.size() : dots);
    // 220 bytes leave room for what chooseFileName adds: a space, up to 20 digits and ".cube" make
    // at most 246, within the 255 bytes Linux file systems commonly allow for a name.
    base.resize(characterPrefixLength(base, kBaseLimit));
    return base.empty() ? "Look" : base;
}

// A lattice's bytes equal: what the user saw is what the file holds.
bool sameLattice(const Cube& a, const Cube& b) {
    // The negated pointers compare presence alone. Past this line both lattices are there or both
    // are missing, so testing one of them is enough.
    if (a.dimension != b.dimension || !a.data != !b.data) return false;
    if (!a.data) return true;
    // The sizes are compared first so that memcmp cannot read past the shorter lattice. The
    // comparison is by bits, so 0 and -0 count as different.
    return a.data->size() == b.data->size() &&
           std::memcmp(a.data->data(), b.data->data(), a.data->size() * sizeof(float)) == 0;
}

// A new file of the bytes at `path` (mode 0600, never over anything, never through a
// link). Throws FileError.
void writeNewPrivateFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const std::string name = std::filesystem::path(path).filename().string();
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file) throw FileError::saving(errno, name);
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than offered, so each round goes on from what has been
        // written so far.
        const ssize_t count = ::write(file.get(), bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) throw FileError::saving(errno, name);
        done += static_cast<std::size_t>(count);
    }
    // Closing is checked because some file systems report a failed write only then.
    if (!file.close()) throw FileError::saving(errno, name);
}

// Removes the file at the path when it goes out of scope.
struct RemovedAtEnd {
    std::string path;
    ~RemovedAtEnd() { ::unlink(path.c_str()); }
};

// The system's refusal to open a file, as a sentence.
FileError unopened(int code, const std::string& name) {
    // For other codes the reason stays empty and the sentence simply ends after "opened".
    std::string reason;
    if (code == ENOENT || code == ENOTDIR) reason = " because there is no such file";
    else if (code == EACCES || code == EPERM) reason = " because you don’t have permission to view it";
    return FileError(code, "The file “" + name + "” couldn’t be opened" + reason + ".");
}

void appendNumber(std::string& text, float value) {
    char buffer[32];
    // to_chars ignores the locale, so the decimal sign is a point whatever the user's language:
    // 0.5 gives "0.500000". It writes no terminating zero, so the length comes from result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    text.append(buffer, result.ptr);
}

}  // namespace

void writeJson(JsonWriter& writer, const LUTVault::Entry& entry) { writeFields(writer, entry, kEntryFields); }
void readJson(JsonValue value, LUTVault::Entry& entry) { readFields(value, entry, kEntryFields); }

// folderURL_ is built from the member folder_, since the parameter has been moved from by then.
// Members are initialised in the order of their declaration, so folder_ has to be declared before
// folderURL_.
LUTVault::LUTVault(std::string folder, std::shared_ptr<Executor> executor, std::string temporaryFolder)
    : folder_(std::move(folder)),
      folderURL_(Url::fromFilePath(folder_, true)),
      executor_(std::move(executor)),
      temporary_(std::move(temporaryFolder)) {}

const std::shared_ptr<LUTVault>& LUTVault::shared() {
    // A local static is initialised once even when several threads make the first call together.
    static const std::shared_ptr<LUTVault> library = std::make_shared<LUTVault>(
        (userDataFolder() / kProductName / "LUTs").string(), QueueExecutor::serial("Kelmo.lutLibrary"),
        temporaryFolder().string());
    return library;
}

// --- Loading ---------------------------------------------------------------------------------

LUTVault::Catalog LUTVault::load() const {
    std::lock_guard lock(serving_);
    return loadLocked();
}

// The caller holds serving_. Entries whose file is gone are left out of the result, and since save
// writes back the catalog it got from here, they leave the stored catalog with the next write.
LUTVault::Catalog LUTVault::loadLocked() const {
    Catalog catalog{folderURL_, {}};
    const std::string path = folder_ + "/" + kCatalogName;
    struct stat info {};
    // Anything at the name is read, and the read refuses what is not a regular file.
    if (::lstat(path.c_str(), &info) != 0) {
        // A missing catalog or folder means an empty library. Other errors must throw: taken for
        // an empty library, an unreadable catalog would be replaced by the next save.
        if (errno == ENOENT || errno == ENOTDIR) return catalog;
        throw Problem(kCatalogUnreadable);
    }
    const auto bytes = readBoundedFile(Url::fromFilePath(path), kCatalogLimit, kCatalogUnreadable);
    std::map<std::string, Entry> entries;
    try {
        entries = decodeJson<std::map<std::string, Entry>>(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const JsonDecodeError&) {
        throw Problem(kCatalogMalformed);
    }

    for (auto& [id, entry] : entries) {
        const std::string& name = entry.filename;
        // A name must stay a single component inside the folder, so "../Teal.cube" is refused. The
        // ending is matched in lower case only, which is how chooseFileName writes it. One bad
        // entry rejects the whole catalog.
        if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos || !endsWith(name, ".cube"))
            throw Problem(kCatalogInvalid);
        // A built-in entry has to stand under the identity made from its own look name, because
        // save finds it by that key.
        if (entry.builtIn && (!Engine::isBuiltInLookName(*entry.builtIn) || id != builtInID(*entry.builtIn)))
            throw Problem(kCatalogInvalid);
        const std::string file = folder_ + "/" + name;
        // Nothing there, or a link to nothing: the entry is gone.
        if (::stat(file.c_str(), &info) != 0) continue;
        if (::lstat(file.c_str(), &info) != 0) throw FileError(errno, kCatalogUnreadable);
        // stat above followed links and lstat did not, so a link to an existing file gets this far
        // and is refused here, as is a folder.
        if (!S_ISREG(info.st_mode)) throw Problem("Restore the saved copy of " + name + " in your LUT library.");
        // name refers into the entry being moved, so it must not be used after this line.
        catalog.entries.emplace(id, std::move(entry));
    }
    return catalog;
}

// --- Reading, identity and the verified copy -------------------------------------------------------

std::vector<std::uint8_t> LUTVault::readImport(const Asset& asset) {
    // The extension is compared without regard to case, so "Teal.CUBE" can be imported; the saved
    // copy gets its own ".cube" ending.
    if (!asset.url || !isSafeLocalFileURL(*asset.url) || lowercasedASCII(asset.url->pathExtension()) != "cube")
        throw Problem(kChooseLocalCube);
    // A file that is not there, or that the user may not read, says so; the bounded
    // read refuses everything else that is no regular file of the right size.
    struct stat info {};
    if (::stat(asset.url->path().c_str(), &info) != 0) throw unopened(errno, asset.url->lastPathComponent());
    return readBoundedFile(*asset.url, kCubeFileLimit, kCubeTooLarge);
}

std::string LUTVault::assetID(const Asset& asset) {
    if (!asset.url) {
        if (!Engine::isBuiltInLookName(asset.name)) throw Problem(kLookUnavailable);
        return builtInID(asset.name);
    }
    // Reads the whole file to hash it. exportCopy reads it a second time, and save compares the
    // two identities.
    return idOf(readImport(asset));
}

std::string LUTVault::bakedLookText(const std::string& name, const std::optional<Cube>& cube) {
    Engine::CubeLibrary cubes;
    if (cube) cubes.emplace(name, *cube);
    const bool drawn = Engine::isBuiltInLook(name) && name != "Clean";
    // A look that Engine draws needs no cube, and "Clean" passes without one; a look of another
    // name is refused unless its cube was handed in.
    if (!drawn && !cubes.contains(name) && name != "Clean") throw Problem(kLookUnavailable);

    // The identity: every lattice point as the sRGB code values it stands for, red
    // fastest, one row of the picture per green and blue.
    constexpr int n = kBakedPoints;
    auto codes = std::make_shared<std::vector<float>>(std::size_t(n) * n * n * 3);
    float* p = codes->data();
    // Point (r, g, b) lands in column r of row g + 33 × b: green 1 and blue 2 give row 67.
    // Dividing by n - 1 makes the last point exactly 1, and point 16 becomes 0.5.
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r) {
                *p++ = float(r) / (n - 1);
                *p++ = float(g) / (n - 1);
                *p++ = float(b) / (n - 1);
            }
    // The lattice is laid out as a picture 33 wide and 1,089 high, with 12 bytes (three floats) to
    // a pixel and so 396 to a row.
    const pixel::Image identity = pixel::Image::fromBuffer(codes, codes->data(), n, n * n, std::ptrdiff_t(n) * 12,
                                                           pixel::PixelFormat::RGBf, pixel::ColorSpace::sRGB());
    Grade grade;
    grade.look = name;
    grade.mix = 1;
    // Rendering in floats and in the colour space the codes were tagged with keeps the results
    // from being rounded to 8 bits before they are written as text.
    const pixel::Bitmap looked = pixel::RenderContext::shared().render(
        Engine::applyLook(identity, grade, cubes), identity.extent(), pixel::PixelFormat::RGBAf,
        pixel::ColorSpace::sRGB());

    std::string text = "TITLE \"" + name + "\"\nLUT_3D_SIZE " + std::to_string(n) +
                       "\nDOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 1 1\n";
    // Three numbers such as "0.123456" with two spaces and a line break take 27 bytes, so 30 a row
    // reserves enough for values below 10 in one step, about 1.08 MB.
    text.reserve(text.size() + std::size_t(n) * n * n * 30);
    for (int y = 0; y < looked.height(); ++y) {
        const float* row = looked.row<float>(y);
        for (int x = 0; x < looked.width(); ++x) {
            for (int c = 0; c < 3; ++c) {
                if (c > 0) text += ' ';
                // The bitmap has four floats to a pixel, hence the step of 4; alpha is not
                // written. Going through rows and columns in order keeps red fastest in the file.
                appendNumber(text, row[x * 4 + c]);
            }
            text += '\n';
        }
    }
    return text;
}

std::pair<std::string, std::vector<std::uint8_t>> LUTVault::exportCopy(const Asset& asset) const {
    if (!asset.url) {
        if (!Engine::isBuiltInLookName(asset.name)) throw Problem(kLookUnavailable);
        const std::string text = bakedLookText(asset.name, asset.cube);
        return {builtInID(asset.name), std::vector<std::uint8_t>(text.begin(), text.end())};
    }
    std::vector<std::uint8_t> bytes = readImport(asset);
    const std::string path = temporary_ + "/" + Uuid::random().string() + ".cube";
    writeNewPrivateFile(path, bytes);
    // Set up only after the write succeeded: when O_EXCL refuses a name that is already taken, the
    // file standing there is not removed.
    const RemovedAtEnd copy{path};
    // The cube is parsed from the private copy, not from the user's file, so the check covers
    // exactly the bytes returned even if the original changes meanwhile. An asset that carries no
    // cube skips the comparison but still has to load.
    const Cube loaded = Cube::load(Url::fromFilePath(path));
    if (asset.cube && !sameLattice(*asset.cube, loaded)) throw Problem(kLUTChangedOnDisk);
    std::string id = idOf(bytes);
    return {std::move(id), std::move(bytes)};
}

void LUTVault::removeFile(const Url& url) {
    // This overload reports a failure through the error code instead of throwing, so in save the
    // exception from the catalog write is the one that reaches the caller.
    std::error_code ignored;
    std::filesystem::remove(url.path(), ignored);
}

// --- Saving ------------------------------------------------------------------------------------

std::string LUTVault::chooseFileName(const std::string& base, bool fileAsset) const {
    // Tries the plain name, then numbers from 2: with "Teal.cube" and "Teal 2.cube" present the
    // result is "Teal 3.cube". Listings show a file by its stem, so a file under a built-in look's
    // name would read like that look.
    for (std::uint64_t n = 1;; ++n) {
        const std::string stemName = n == 1 ? base : base + " " + std::to_string(n);
        // A file LUT never takes a built-in look's name.
        if (fileAsset && Engine::isBuiltInLookName(stemName)) continue;
        const std::string candidate = stemName + ".cube";
        struct stat info {};
        // Anything at the name takes it, a link to nothing included.
        if (::lstat((folder_ + "/" + candidate).c_str(), &info) == 0) continue;
        // Only ENOENT proves the name free. Another error, such as a refused permission, would
        // come back for the following numbers too, so it ends the search.
        if (errno != ENOENT) throw FileError::saving(errno, candidate);
        return candidate;
    }
}

void LUTVault::writeCatalog(const Catalog& catalog) const {
    writeFileAtomically(folder_ + "/" + kCatalogName, encodeJson(catalog.entries), FileWriteMode::replace);
}

LUTVault::Saved LUTVault::save(const Asset& asset, std::optional<bool> favorite) const {
    std::lock_guard lock(serving_);
    Catalog catalog = loadLocked();
    const std::string id = assetID(asset);

    if (auto found = catalog.entries.find(id); found != catalog.entries.end()) {
        // Without a favorite value a known LUT is left as it is and nothing is written. With one,
        // only the flag changes; the entry keeps its file name even if the asset now has another
        // name.
        if (!favorite) return {std::move(catalog), id};
        found->second.favorite = *favorite;
        writeCatalog(catalog);
        return {std::move(catalog), id};
    }

    auto [copiedID, bytes] = exportCopy(asset);
    // For a file this catches a change between the two reads. Without it the new bytes would be
    // stored under the identity of the old ones.
    if (copiedID != id) throw Problem(kLUTChanged);

    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    if (error) throw FileError::creatingFolder(error.value(), std::filesystem::path(folder_).filename().string());

    const std::string filename = chooseFileName(baseName(asset.name), asset.url.has_value());
    const std::string path = folder_ + "/" + filename;
    // The file is written before the catalog, so a stored entry does not name a file that has yet
    // to appear.
    writeFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                        FileWriteMode::createNew);

    catalog.entries.emplace(id, Entry{filename, asset.url ? std::nullopt : std::optional(asset.name),
                                      favorite.value_or(false)});
    try {
        writeCatalog(catalog);
    } catch (...) {
        // Without its entry the new file would stay in the folder unlisted and keep its name
        // taken, so it is removed before the error goes on.
        removeFile(Url::fromFilePath(path));
        throw;
    }
    return {std::move(catalog), id};
}

// --- Listing ---------------------------------------------------------------------------------

std::vector<LUTOption> LUTVault::entriesAsOptions(const Catalog& catalog, bool favoritesOnly, bool excludeBuiltIns) {
    std::vector<LUTOption> options;
    for (const auto& [id, entry] : catalog.entries) {
        if (favoritesOnly && !entry.favorite) continue;
        if (entry.builtIn) {
            // The look's own name is used, not the file's stem, because chooseFileName may have
            // numbered the file.
            if (!excludeBuiltIns) options.push_back({*entry.builtIn, std::nullopt});
            continue;
        }
        options.push_back({stem(entry.filename), catalog.folder.appendingPathComponent(entry.filename)});
    }
    // Entries whose names compare equal keep the catalog's order, so the same catalog gives the
    // same list.
    std::stable_sort(options.begin(), options.end(),
                     [](const LUTOption& a, const LUTOption& b) { return fileNameLess(a.name, b.name); });
    return options;
}

LUTOption LUTVault::option(const Catalog& catalog, const LUTOption& fallback, const std::optional<std::string>& id) {
    if (!id) return fallback;
    const auto found = catalog.entries.find(*id);
    // A built-in entry gives the fallback as well, so an option made here from the catalog always
    // carries a file's URL.
    if (found == catalog.entries.end() || found->second.builtIn) return fallback;
    return {stem(found->second.filename), catalog.folder.appendingPathComponent(found->second.filename)};
}

}  // namespace kelmo
