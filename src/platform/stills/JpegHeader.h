#pragma once
// A JPEG's stored size from its markers alone, without the codec: the walk from the
// start of the file to its first scan that libjpeg-turbo's header read makes, with
// the checks that read applies on the way (marker kinds, segment lengths, table
// indexes, the frame and scan headers, libjpeg's own size and precision limits), so
// that a file passes here exactly when libjpeg would accept its header. Metadata
// segments are skipped unread; bytes are read only up to the scan header.
#include "platform/stills/StillInput.h"
#include "platform/stills/StillSize.h"

#include <optional>

namespace kelmo {

// The size of the 8-bit JPEG in `input`, or none when libjpeg would refuse its header
// or the size is beyond the still limits. Never throws; blocks on reads past the
// input's head.
std::optional<StillSize> readJpegHeaderSize(const StillInput& input);

}  // namespace kelmo
