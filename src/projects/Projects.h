#pragma once
// Project files: the top-level record of a ".kelmo" file, how the record to write is
// built from the document, writing it with every check on the target, reading it
// back, and checking and loading what a read project links to. Plain functions
// without state of their own, safe on any thread; they block on the file system.
// Every refusal throws Problem with the sentence the user reads; failures of the
// system (writing the bytes) throw FileError.
#include <cstdint>
#include <optional>

#include "engine/develop/Looks.h"
#include "platform/core/Url.h"
#include "platform/files/SafeFile.h"
#include "projects/ProjectRevision.h"
#include "projects/Session.h"
#include "records/JsonFwd.h"

namespace kelmo {

// The most JSON a project file holds, written or read.
inline constexpr std::int64_t kProjectByteLimit = 33'554'432;

// The top level of a project file: "version" then "shoot", both required.
// Version 1: shots, no canvas and no cut with motion; 2: the empty document;
// 3: shots with a canvas or a cut with motion.
struct SavedShoot {
    std::int64_t version = 2;
    Session shoot;

    friend bool operator==(const SavedShoot&, const SavedShoot&) = default;
};

void writeJson(JsonWriter& out, const SavedShoot& saved);
void readJson(JsonValue in, SavedShoot& saved);

// The empty document: no shots, no selection, no LUTs, no timeline, mix or canvas.
bool isEmptySession(const Session& session);

// The document's LUT entries whose names a grade (A or B, look or camera) uses.
LUTTable usedLUTs(const Session& document);

// The record to write for a document: its LUT table kept to the names that grades
// (A or B, look or camera) use, and the version its content calls for. Never fails.
SavedShoot savedShootVersion(Session document);

// Writes `saved` to `url`: checks the URL, the limits, the target (its extension,
// read after links are resolved, and that it is none of the document's own
// originals, LUT files or sounds), the size and, when `expected` is given, that the
// file still has that identity; only then writes. With `createNew` an existing
// file is never replaced; otherwise the file is replaced in one step. Every check
// runs before anything is written, so a refusal leaves the old file as it was.
void writeSavedShoot(const SavedShoot& saved, const Url& url, bool createNew,
                     const std::optional<ProjectRevision>& expected);

// Reads, decodes and validates a project file; `existingLUTs` is the LUT table of
// the document open at that moment (validation renames clashing names).
SavedShoot readSavedShoot(const Url& url, const LUTTable& existingLUTs);

// The document to install and its LUTs loaded, by name.
struct LoadedShoot {
    Session document;
    Engine::CubeLibrary cubes;
};

// Checks that every original and every existing timeline sound of a validated
// project can be read, loads its LUT files (each file once), and merges
// `existingLUTs` into its LUT table where a name is still free.
LoadedShoot loadSavedShootLUTs(SavedShoot saved, const LUTTable& existingLUTs,
                               const ReadableTest& readable = isReadableFile);

// Refuses, with "Restore <name> in <folder> and open this shoot again.", a file that
// `readable` does not report readable or that is not a regular file.
void requireReadableFile(const Url& url, const ReadableTest& readable = isReadableFile);

}  // namespace kelmo
