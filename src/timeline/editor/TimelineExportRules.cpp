/*
 * Turns the canvas, the first cut's media and the delivery settings into the texts and sizes of
 * the export popover. The summary is built on the movie size, and the movie size on the clamped
 * long edge, so the three agree for the same settings. Nothing is kept between calls.
 */
#include "timeline/editor/TimelineExportRules.h"

#include <algorithm>
#include <cstdio>

#include "platform/text/UnicodeText.h"

namespace kelmo {

std::string exportSizeMessage(MovieDeliveryFormat format) {
    return format == MovieDeliveryFormat::mp4 ? "Enter a video long edge from 128 to 1,920 px."
                                              : "Enter a video long edge from 128 to 16,384 px.";
}

LongEdge exportLongEdge(const MovieDeliverySettings& settings) {
    return clampLongEdge(settings.activeSize().longEdge(), settings.format);
}

Engine::PixelSize exportMovieSize(const TimelineCanvas& canvas, const TimelineMedia& first,
                                  const MovieDeliverySettings& settings) {
    double width = double(first.size.width), height = double(first.size.height);
    // Both sides must be positive: a canvas of 1080 by 0 is ignored and the media size stays.
    if (canvas.width > 0 && canvas.height > 0) {
        width = double(canvas.width);
        height = double(canvas.height);
    }
    const LongEdge edge = exportLongEdge(settings);
    std::optional<int> requested;
    if (edge) requested = int(std::clamp<std::int64_t>(*edge, 0, kMaximumLongEdge));
    return Engine::movieSize(requested, settings.format == MovieDeliveryFormat::mp4, width, height);
}

std::string exportSummary(const TimelineCanvas& canvas, const TimelineMedia& first,
                          const MovieDeliverySettings& settings) {
    const Engine::PixelSize size = exportMovieSize(canvas, first, settings);
    char rate[32];
    // A frame duration of 0.04 s prints 25.00 fps; zero or less prints 0.00 instead of dividing by
    // it.
    std::snprintf(rate, sizeof rate, "%.2f fps", first.frameDuration > 0 ? 1.0 / first.frameDuration : 0.0);
    return std::to_string(std::int64_t(size.width)) + " \u00d7 " + std::to_string(std::int64_t(size.height)) +
           "  \u00b7  " + rate;
}

OutputName timelineMovieName(const std::string& projectTitle) {
    // Whole characters are dropped one at a time until the bytes fit. With 44 emoji of 25 bytes
    // each, 1,100 bytes shrink to 8 emoji, exactly 200.
    std::size_t count = kTimelineTitleGraphemes;
    std::string stem = text::graphemePrefix(projectTitle, count);
    while (stem.size() > kTimelineTitleBytes && count > 0) stem = text::graphemePrefix(projectTitle, --count);
    return {stem, kTimelineNameSuffix};
}

std::string exportButtonLabel(const ExportDestination& destination) {
    return destination.folder() ? "Export movie" : "Choose folder\u2026";
}

}  // namespace kelmo
