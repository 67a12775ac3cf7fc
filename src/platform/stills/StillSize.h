#pragma once
// A still's format and stored pixel size from its header alone: no metadata, no
// profile, no pixels. What a quick check that a file is the picture it claims to be
// needs.
#include "platform/core/Url.h"
#include "platform/stills/StillFileType.h"
#include "platform/stills/StillInput.h"

#include <optional>

namespace kelmo {

struct StillSize {
    StillFileType format = StillFileType::unknown;
    int width = 0;   // as stored, before any orientation
    int height = 0;

    bool operator==(const StillSize&) const = default;
};

// Opens the file through the safe local file check (regular files only, no link as
// the last component, never blocking on a FIFO), tells its format by its first
// bytes and reads the size from its header. None for a refused or unreadable file,
// an unknown format, or a size beyond 65,535 pixels a side or 256,000,000 pixels.
// Blocks on disk reads; safe on any thread.
std::optional<StillSize> readStillSize(const Url& url);
// The same for an input already open (a file adopted after checks of the caller's own).
std::optional<StillSize> readStillSize(const StillInput& input);

}  // namespace kelmo
