#pragma once
// Relinking originals that moved: when a project's photos and clips cannot be read
// at their saved paths, the user points at the folder that holds them now, the file
// of the same name there is proposed for each, checked to be a plain readable file
// of the expected content that no other shot uses, shown for review, checked again
// for changes, and only then do the document's URLs change.
//
// Plain operations over the document and the file system. The three questions to
// the user are passed in, so the flow runs without a user interface; relink asks
// them on the main thread, one at a time, and waits for the answer.
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/Url.h"
#include "platform/dispatch/Cancellation.h"
#include "platform/dispatch/Executor.h"
#include "platform/files/SafeFile.h"
#include "projects/Session.h"

namespace kelmo::OriginalRelink {

// One saved folder and its missing originals.
struct Request {
    Url folder;                  // where the originals were saved (standardized)
    std::vector<Url> originals;  // their saved URLs, in document order

    friend bool operator==(const Request&, const Request&) = default;
};

// Which file on which volume.
struct Identity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    friend bool operator==(const Identity&, const Identity&) = default;
};

struct IdentityHash {
    std::size_t operator()(const Identity& identity) const noexcept {
        return std::hash<std::uint64_t>{}(identity.device) * 31 + std::hash<std::uint64_t>{}(identity.inode);
    }
};

// A file's identity and state as lstat reports it.
struct Stamp {
    Identity identity;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;

    friend bool operator==(const Stamp&, const Stamp&) = default;
};

// One proposed original.
struct Match {
    Url original;   // the saved URL, unchanged
    Url candidate;  // the file of that name in the chosen folder
    Stamp stamp;    // the candidate's stamp when it was matched

    friend bool operator==(const Match&, const Match&) = default;
};

using IdentitySet = std::unordered_set<Identity, IdentityHash>;
using URLSet = std::unordered_set<Url>;
using StampTable = std::unordered_map<Url, Stamp>;
using SecondsTable = std::unordered_map<Url, double>;

// The folder listing's own failure: the system's error number and the sentence for
// it ("The folder “Shoot” couldn’t be opened because you don’t have permission to
// view its contents.").
class FolderError : public std::runtime_error {
public:
    FolderError(int code, const std::string& sentence) : std::runtime_error(sentence), code_(code) {}
    int code() const noexcept { return code_; }

private:
    int code_;
};

// How the checks see the machine: the readability test (tests running as a user who
// may read everything say otherwise) and the token that cancels the work.
struct Checks {
    ReadableTest readable = isReadableFile;
    CancellationToken cancel = CancellationToken::none();
};

// The three questions of a relink. Each fails with Cancelled when the user cancels.
struct Dialogs {
    // The folder that holds the request's originals now.
    std::function<Url(const Request&)> askFolder;
    // Confirms the files found in the chosen folder.
    std::function<void(const Request&, const Url& chosen)> review;
    // Shows why a folder does not fit; returning asks for another folder.
    std::function<void(const std::exception_ptr& error)> reportProblem;
};

struct Result {
    Session document;          // the relinked copy
    std::vector<Url> folders;  // the chosen and confirmed folders, in the order asked

    friend bool operator==(const Result&, const Result&) = default;
};

inline constexpr const char* kInvalidOriginal = "Invalid or duplicate original in project.";
inline constexpr const char* kUnsafeFilename = "An original has an unsafe filename. Restore it to its original location.";
inline constexpr const char* kCapitalization =
    "Two saved filenames differ only in capitalization. Restore them to the original folder.";
inline constexpr const char* kChangedDuringReview = "An original changed during review. Open the project again.";
inline constexpr const char* kFolderNotDirect =
    "Choose the folder containing the originals directly. Aliases and symbolic links can\u2019t be used.";
inline constexpr const char* kDuplicateNames =
    "This folder contains multiple files with the same name. Choose a folder with only one match per shot.";
inline constexpr const char* kSameFile =
    "Two shots would use the same file. Choose a separate folder for each set of originals.";
// "Couldn’t find a readable original named “<name>”. Check the exact name and folder."
std::string notFoundMessage(const std::string& name);
// "“<name>” doesn’t match the expected media or saved edits. Choose the folder with its original file."
std::string mismatchMessage(const std::string& name);

// The stamp of the file at the URL's path, without following a link; none unless it
// is a regular file of at least one byte.
std::optional<Stamp> lstatStamp(const Url& url);
// Whether every file still has exactly its recorded stamp (true for an empty table).
bool stampsUnchanged(const StampTable& stamps);
// Folder (the standardized URL's parent) to the URLs in it, each list in input order.
std::unordered_map<Url, std::vector<Url>> groupByFolder(const std::vector<Url>& urls);
// Ascending by path, compared as Unicode text (upper case before lower case).
void sortByPath(std::vector<Url>& folders);

// The proposal for each original of the request in `chosen`, in request order, or the
// first problem found: Problem with one of the messages above, Cancelled, or the
// FolderError of listing the folder. `presentIdentities` and `projectURLs` are the
// files and standardized URLs the project already uses; `neededSeconds` the source
// seconds each clip original must hold; `needsSound` the originals whose replacement
// must carry sound. Blocks on the file system.
std::vector<Match> match(const Request& request, const Url& chosen, const IdentitySet& presentIdentities,
                         const URLSet& projectURLs, const SecondsTable& neededSeconds, const URLSet& needsSound,
                         const Checks& checks = {});

// Whether the file is a usable replacement clip: a video track of a positive size, a
// positive finite duration that covers the needed seconds (0.0001 s of slack), and
// sound when it is needed. Opened as a media asset, which refuses playlists,
// concat lists and references to other files or locations. Throws what opening
// throws (Cancelled when the token is cancelled).
bool probeClip(const Url& url, bool needsSound, double neededSeconds,
               const CancellationToken& cancel = CancellationToken::none());
// Whether the file is a usable replacement photo or RAW file: a RAW kind by its raw
// size as LibRaw reads it (1 to 65,535 pixels a side, at most 256,000,000), a still
// by its content (the format its extension names) and a positive header size.
// Never throws.
bool probeStill(const Url& url);

// Relinks the document's missing originals, asking `dialogs` on the main thread one
// at a time (directly when called on it). Returns the document unchanged with no
// folders when nothing is missing; otherwise the relinked copy and the folders, or
// fails with Problem, with Cancelled (a dialog or the token), leaving the input as it
// was. Blocks on the file system and on the answers.
Result relink(const Session& document, const Dialogs& dialogs, MainExecutor& main, const Checks& checks = {});

}  // namespace kelmo::OriginalRelink
