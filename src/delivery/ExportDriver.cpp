/*
 * Takes one export request through its tests and on to the staged write that produces the file.
 * exportStillOrMovie asks needsMissingLUT about the grade and chooses the movie or photo path from
 * the source's file name, not from the target's. The chosen writer is wrapped in a callback of a
 * StagedWrite and started through runStagedWrite. Those callbacks refer to locals and parameters
 * of exportStillOrMovie, so they must not be kept beyond that call.
 */
#include "delivery/ExportDriver.h"

#include "delivery/MovieExport.h"
#include "delivery/StillWriter.h"
#include "platform/core/Problem.h"
#include "records/FileKinds.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace kelmo::Engine {

namespace {

constexpr std::array<std::string_view, 2> kClipTargets = {"mov", "mp4"};
constexpr std::array<std::string_view, 4> kPhotoTargets = {"jpeg", "jpg", "tif", "tiff"};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

bool needsMissingLUT(const Grade& grade, const CubeLibrary& library) {
    // The camera cube counts on its own: a missing one is reported even when the look needs none.
    if (grade.camera && !library.count(*grade.camera)) return true;
    const bool drawnWithoutCube = std::find(kBuiltInLooks.begin(), kBuiltInLooks.end(), grade.look) != kBuiltInLooks.end();
    return !drawnWithoutCube && !library.count(grade.look);
}

void exportStillOrMovie(const Frame& item, const Url& target, const CubeLibrary& library, LongEdge longEdge,
                        Heartbeat& heartbeat, const std::function<void(double)>& progress,
                        const CancellationToken& cancel, const MovieExport& movie) {
    throwIfCancelled(cancel);
    if (longEdge && (*longEdge < kMinimumLongEdge || *longEdge > kMaximumLongEdge))
        throw Problem(kLongEdgeRangeMessage);
    const bool clip = isClipFile(item.url.path());
    const std::string extension = lowercaseExtension(target.path());
    // The source decides which list applies: a clip sent to "jpg" or a photo sent to "mp4" is
    // refused, while "MOV" passes because the extension was lowercased.
    if (clip ? !contains(kClipTargets, extension) : !contains(kPhotoTargets, extension))
        throw Problem(kUnsupportedFormatMessage);
    struct stat existing {};
    // Only a successful stat refuses the target. The staged write below carries its own message
    // for a collision found later.
    if (::stat(target.path().c_str(), &existing) == 0) throw Problem(kTargetExistsMessage);
    if (needsMissingLUT(item.grade, library)) throw Problem(kMissingLUTMessage);
    // A value of 0 stamps the time without marking the heartbeat as started, so the shorter start
    // limit still covers opening the clip.
    heartbeat.beat(0, progress);

    // A clip is opened before any staging folder exists, so one that cannot be read
    // leaves nothing behind.
    std::optional<MediaAsset> opened;
    if (clip) opened.emplace(checkMovieReadable(item.url, cancel));

    StagedWrite write{target, stagedMediaName(target), kExportCollisionMessage};
    if (clip) {
        write.write = [&](const StagedFile& file) {
            if (movie)
                movie(item, *opened, file, library, longEdge, heartbeat, progress, cancel);
            else
                writeMovie(item, *opened, file, library, longEdge, heartbeat, progress, cancel);
        };
    } else {
        write.write = [&](const StagedFile& file) {
            writeStill(item, library, longEdge, extension, file, heartbeat, progress, cancel);
        };
    }
    write.published = [&] { heartbeat.beat(1, progress); };
    runStagedWrite(write, cancel);
}

}  // namespace kelmo::Engine
