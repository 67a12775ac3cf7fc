#pragma once
// Engine::writeStill: one shot of the set written as one photo. The shot's source is
// loaded once at full size (a still's rows decoded as the writer reaches them, and
// those its later strips no longer read let go, so that an upright JPEG is held only a
// window at a time), developed with its grade, scaled to the long edge (never
// enlarged) and rendered strip by strip, each strip rendered while the coder encodes
// the one before, as an 8-bit JPEG or a 16-bit TIFF in sRGB with orientation 1 and
// the source's capture dates; the written file is read back and checked.
#include "delivery/ExportRequest.h"
#include "delivery/Heartbeat.h"
#include "delivery/StagedWrite.h"
#include "engine/develop/Looks.h"
#include "platform/dispatch/Cancellation.h"
#include "platform/stills/StillFileType.h"
#include "records/Frame.h"

#include <functional>
#include <string>
#include <string_view>

namespace kelmo::Engine {

inline constexpr const char* kCannotCreateImageMessage = "Cannot create the full-size image.";
inline constexpr const char* kCouldNotSaveImageMessage =
    "Could not save this image. Check folder permissions and available space.";
inline constexpr const char* kFailedCheckMessage = "The exported image failed its size or color-depth check.";
// The progress a photo reports once its source is loaded.
inline constexpr double kStillLoadedProgress = 0.55;
// Rows rendered and encoded at a time.
inline constexpr int kStillStripRows = 256;

// The file type a photo extension ("jpeg", "jpg", "tif", "tiff", lower case) asks for:
// TIFF when it begins with "tif", JPEG otherwise.
StillFileType stillFileType(std::string_view extension);

// Writes the photo into the staged file. Throws the loading error unchanged (for a
// still whose pixels turn out broken while it is written, its open sentence), Cancelled
// when `cancel` is cancelled after the load, Problem(kCannotCreateImageMessage) when
// the file cannot be made or the picture is empty, Problem(kCouldNotSaveImageMessage)
// when writing fails, and Problem(kFailedCheckMessage) when the read-back differs.
// Reports kStillLoadedProgress through the heartbeat once the source is loaded, and
// keeps the heartbeat alive on every developing step of a RAW file and every
// encoded strip. Blocks; run it off the main thread.
void writeStill(const Frame& item, const CubeLibrary& library, LongEdge longEdge, std::string_view extension,
                const StagedFile& file, Heartbeat& heartbeat, const std::function<void(double)>& progress,
                const CancellationToken& cancel = CancellationToken::none());

// The read-back check: the file at `path` opens as a still of `type`, `width` ×
// `height`, 8 bits a sample for JPEG and 16 for TIFF; else Problem(kFailedCheckMessage).
void verifyWrittenStill(const std::string& path, int width, int height, StillFileType type);

}  // namespace kelmo::Engine
