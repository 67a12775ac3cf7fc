#pragma once
// Engine::exportStillOrMovie: one shot of the set exported to one file. The request
// is tested first (nothing is opened or written when a test fails); then the photo
// or movie is written into a staging folder beside the target and moved to the
// target's name without ever replacing a file. Progress goes through the heartbeat:
// 0 after the tests, the writer's own values, and 1 exactly once, right after the
// file is in place. Success is reported only by returning.
#include "delivery/ExportRequest.h"
#include "delivery/Heartbeat.h"
#include "delivery/StagedWrite.h"
#include "engine/develop/Looks.h"
#include "platform/core/Url.h"
#include "platform/dispatch/Cancellation.h"
#include "platform/media/MediaAsset.h"
#include "records/Frame.h"

#include <functional>

namespace kelmo::Engine {

inline constexpr const char* kLongEdgeRangeMessage = "Choose a long edge from 128 to 16,384 pixels.";
inline constexpr const char* kUnsupportedFormatMessage = "Unsupported export format.";
inline constexpr const char* kTargetExistsMessage = "A file with this name already exists.";
inline constexpr const char* kMissingLUTMessage = "A LUT is missing. Restore or replace it before exporting.";

// Writes one clip, already opened and found readable, as a movie into the staged
// file, reporting its progress (below 1) through the heartbeat; throws on failure.
using MovieExport = std::function<void(const Frame& item, const MediaAsset& clip, const StagedFile& file,
                                       const CubeLibrary& library, LongEdge longEdge, Heartbeat& heartbeat,
                                       const std::function<void(double)>& progress, const CancellationToken& cancel)>;

// Whether the grade needs a cube the library lacks: a camera cube, or a look that is
// none of the looks drawn without one (every built-in look but "Winter").
bool needsMissingLUT(const Grade& grade, const CubeLibrary& library);

// Exports `item` to `target` (named by uniqueExportURL; its extension picks the
// format: "jpg", "jpeg", "tif" or "tiff" for photos, "mov" or "mp4" for clips). Throws
// Cancelled, the Problem of the first failed test, the unreadable-movie Problem of a
// clip that cannot be opened (found before any staging folder is made), the
// writer's error unchanged, or the staged write's errors. A failed file leaves no partial file and no staging
// folder, and the progress callback never receives 1 for it. Clips are written by
// `movie`, by default writeMovie (MovieExport.h). Blocks.
void exportStillOrMovie(const Frame& item, const Url& target, const CubeLibrary& library, LongEdge longEdge,
                        Heartbeat& heartbeat, const std::function<void(double)>& progress,
                        const CancellationToken& cancel = CancellationToken::none(), const MovieExport& movie = {});

}  // namespace kelmo::Engine
