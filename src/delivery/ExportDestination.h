#pragma once
// Where an export goes: a folder the user picked, or else the "Exports" folder beside
// the open project file; making that folder ready, asking for a folder where none
// can be used, and finding a free file name in it without touching any file there.
// Folder URLs here carry no trailing "/" (the safe local file check refuses one).
#include "platform/core/Url.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kelmo {

inline constexpr const char* kChooseFolderMessage = "Choose a folder for this export.";
inline constexpr const char* kUnwritableFolderMessage =
    "Kelmo can\u2019t write to this folder. Choose a writable folder for this export.";
inline constexpr const char* kUnusableExportsMessage =
    "Kelmo can\u2019t use this project\u2019s Exports subfolder. Choose another destination for this export.";
inline constexpr const char* kExportsFolderName = "Exports";

// Whether the user may write into and search the folder at `path`; empty: the
// system's access check (W_OK | X_OK). Tests running as root say otherwise.
using WritableTest = std::function<bool(const std::string& path)>;

// The destination panel: one folder, new folders allowed, no files.
struct DestinationPanel {
    std::string title = "Export destination";
    std::string message;
    std::string prompt;          // "Export here" or "Choose"
    std::optional<Url> startIn;  // none: where the platform decides
};

// What choosing and preparing a destination show and store. The application shows
// them as modal panels and alerts; tests answer them from a script.
class DestinationDialogs {
public:
    virtual ~DestinationDialogs() = default;
    // The folder picked, or none when the user cancelled.
    virtual std::optional<Url> chooseFolder(const DestinationPanel& panel) = 0;
    // An alert holding the sentence.
    virtual void alert(const std::string& sentence) = 0;
    // Keeps a writable grant for the folder across launches.
    virtual void rememberWritableFolder(const Url& folder) = 0;
};

// Throws Problem(kUnwritableFolderMessage) unless `folder` is a file URL without a
// host whose path is a real folder (lstat: a link to one fails) that the user may
// write into and search.
void checkWritableFolder(const Url& folder, const WritableTest& writable = {});

struct ExportDestination {
    std::optional<Url> project;       // the project file open when the destination was made
    std::optional<Url> chosenFolder;  // none: the project's "Exports" folder

    // The folder named, without touching the disk: the chosen one, else "Exports"
    // beside a project file that passes the safe local file check, else none.
    std::optional<Url> folder() const;
    // The folder made ready (the "Exports" folder created 0700 beside a project file
    // that is a regular file, nothing followed through a link) and checked. Throws
    // Problem: kChooseFolderMessage without a folder, kUnwritableFolderMessage otherwise.
    Url writableFolder(const WritableTest& writable = {}) const;
    // The destination panel ("Export here" or "Choose", the message or
    // kChooseFolderMessage); the folder picked when it is writable, else an alert with
    // the check's sentence and none. Stores no grant.
    std::optional<Url> choose(DestinationDialogs& dialogs, bool exportHere, const std::optional<std::string>& message,
                              const WritableTest& writable = {}) const;
    // The folder to write into, asking the user where needed; none means the export
    // must not start. Picking the project's own folder when its "Exports" folder could
    // not be made stores a writable grant for it and uses "Exports". Never throws.
    std::optional<Url> prepare(DestinationDialogs& dialogs, const WritableTest& writable = {}) const;

    friend bool operator==(const ExportDestination&, const ExportDestination&) = default;
};

// An output file's name before its number and extension: `stem` is cut, at whole
// characters, so the name fits in a folder entry; `suffix` never is.
struct OutputName {
    std::string stem;    // "IMG_0001"
    std::string suffix;  // " – Kelmo"
};
// The name of an exported shot: its file name without the extension, and " – Kelmo".
OutputName exportOutputName(const Url& source);
// "stem suffix.ext" for n = 1, "stem suffix N.ext" from n = 2, the stem cut by whole
// characters until the name fits in 255 bytes.
std::string numberedFileName(const OutputName& name, int n, std::string_view extension);

// The first free name in `folder` (checked with checkWritableFolder first): the plain
// name, then numbered 2, 3, … A name counts as taken when anything has it (lstat
// succeeds: a file, a folder, a dangling link). Throws Problem(kUnwritableFolderMessage)
// when a name cannot be tested. The name is found free, not reserved: the staged
// write's exclusive rename catches a file made meanwhile.
Url uniqueExportURL(const Url& folder, const OutputName& name, std::string_view extension,
                    const WritableTest& writable = {});

}  // namespace kelmo
