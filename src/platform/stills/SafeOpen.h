#pragma once
// Opening a still by URL the safe way: the URL must pass the safe local file check,
// a symbolic link as the last component is refused, a named pipe never blocks the
// open, and only a non-empty regular file is accepted.
#include "platform/core/Url.h"

#include <cstdint>

namespace kelmo {

struct SafeOpenedFile {
    int fd = -1;  // read-only, close-on-exec; the caller closes it
    std::uint64_t size = 0;
};

// Fails (fd -1) for a refused URL, a file that cannot be opened, or anything but a
// regular file of at least one byte. Touches nothing else and never blocks on a FIFO.
SafeOpenedFile openSafeRegularFile(const Url& url);

}  // namespace kelmo
