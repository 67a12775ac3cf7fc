#pragma once
// Finding the .cube files of the folders the user granted the LUT browser: a walk over
// the folders and five levels of subfolders with the directory calls, which keeps the
// regular .cube files whose first 8,192 bytes describe exactly one table, a single 3D
// cube or a single 1D table. The walk reads directory entries, the type of an entry
// the directory does not give, and the head of each candidate; it never loads a table
// (Cube::load may still refuse a file that passed).
//
// Everything here runs on the caller's thread, takes no locks and reports nothing: a
// folder that cannot be opened, a name that is not UTF-8 and a file that cannot be read
// are passed over. Linux has no packages or cloud placeholders, so no folder or file is
// skipped for being one.
#include <cstdint>
#include <span>
#include <unordered_set>
#include <vector>

#include "platform/core/Url.h"
#include "platform/dispatch/Cancellation.h"

namespace kelmo {

// The .cube files below the folders, in the file browser's order of their names, names
// equal in that order by their full paths; each URL once. Empty when nothing matches or
// when `cancel` was cancelled during the walk.
std::vector<Url> findCubeFiles(const std::vector<Url>& folders, const CancellationToken& cancel);

// Adds the .cube files of `folder` (at `depth`; the given folders are depth 1) and of
// its subfolders to `found`. False when `cancel` was found cancelled, which is checked
// before every directory entry.
bool walkCubeFolder(const Url& folder, int depth, std::unordered_set<Url>& found, const CancellationToken& cancel);

// Whether the file's head describes one compatible table. Opens without following a
// link or waiting on a pipe, and reads only a regular file.
bool readCubeHeader(const Url& file);

// The same check over the head itself (the first bytes of a file, at most 8,192 are
// looked at): exactly one of "LUT_3D_SIZE" 2 to 65 and "LUT_1D_SIZE" 2 to 65,536 before
// the first table row, and the domain and input range, where given, 0 to 1.
bool cubeHeaderDescribesOneTable(std::span<const std::uint8_t> head);

inline constexpr std::size_t kCubeHeaderBytes = 8192;
// The deepest folder searched: the given one is 1.
inline constexpr int kCubeFolderDepth = 6;

}  // namespace kelmo
