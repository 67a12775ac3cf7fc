#pragma once
// The rules of the editor's export popover: whether the size settings may be used,
// the one-line summary of the movie, its file name and the main button's label.
#include <optional>
#include <string>

#include "delivery/ExportDestination.h"
#include "delivery/ExportRequest.h"
#include "timeline/model/TimelineDraft.h"

namespace kelmo {

inline constexpr const char* kTimelineNameSuffix = " \u2013 Timeline";
inline constexpr std::size_t kTimelineTitleGraphemes = 44;
// A name this long in bytes still leaves room for the suffix, a number and the
// extension in a 255-byte folder entry.
inline constexpr std::size_t kTimelineTitleBytes = 200;
inline constexpr const char* kTimelineExportNote =
    "Canvas and visible layers run to the end of V1. Audio uses the full mix. Solo affects playback only.";

// "Enter a video long edge from 128 to 1,920 px." (MP4) or "… 16,384 px." (MOV).
std::string exportSizeMessage(MovieDeliveryFormat format);
// The long edge handed to the exporter: the choice of the format, clamped for MP4.
LongEdge exportLongEdge(const MovieDeliverySettings& settings);
// The movie's pixel size: the canvas when it has one, else the first cut's media
// size (which already carries the first cut's crop), fitted to the long edge.
Engine::PixelSize exportMovieSize(const TimelineCanvas& canvas, const TimelineMedia& first,
                                  const MovieDeliverySettings& settings);
// "1920 × 1080  ·  25.00 fps".
std::string exportSummary(const TimelineCanvas& canvas, const TimelineMedia& first,
                          const MovieDeliverySettings& settings);
// The project title cut to 44 user-perceived characters and at most 200 bytes,
// always at a character boundary, with " – Timeline" after it.
OutputName timelineMovieName(const std::string& projectTitle);
// "Choose folder…" without a folder to export into, else "Export movie".
std::string exportButtonLabel(const ExportDestination& destination);

}  // namespace kelmo
