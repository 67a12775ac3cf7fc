/*
 * Creates or overwrites the file, streams the bitmap's rows through a PNG encoder, and reports any
 * failed step as one Problem.
 */
#include "PngFile.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/core/Problem.h"
#include "platform/stills/StillEncoder.h"

namespace kelmo::tool {

void writePng(const pixel::Bitmap& bitmap, const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) throw Problem("Couldn’t write " + path + ".");
    const auto sink = makePngEncoder()->start(fd, {bitmap.width(), bitmap.height(), bitmap.format()}, {});
    // A failed step skips the rest, and the descriptor is closed before the throw.
    const bool ok = sink && sink->write(bitmap.data(), bitmap.rowBytes(), bitmap.height()) && sink->finish();
    ::close(fd);
    if (!ok) throw Problem("Couldn’t write " + path + ".");
}

}  // namespace kelmo::tool
