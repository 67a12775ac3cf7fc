/*
 * Prepares one graded shot as flattened pictures, then renders candidate LUTs on it. The
 * constructor's stages run in a fixed order, each feeding the next: temporal filter, development
 * without the look, reduction to thumbnail size, comparison pictures. A tile request goes to the
 * lane its option hashes to, which looks for the finished tile, then for the cube, and then calls
 * back into LUTPreviews::render. A large preview goes through detail, which borrows the lane's
 * cube lookup and remembers the last cube itself. The detail lock is taken before a lane's lock,
 * and no path here takes them the other way round.
 */
#include "luts/LUTPreviews.h"

#include "engine/develop/Develop.h"
#include "engine/develop/TemporalFilter.h"
#include "engine/sources/PreviewRaster.h"
#include "engine/sources/Sizing.h"
#include "platform/core/Problem.h"
#include "platform/pixel/Raster.h"
#include "platform/pixel/RenderContext.h"

namespace kelmo {
namespace {

// Flattens a recipe into half-float pixels, so later renders do not run it again.
pixel::Image prepareFrame(const pixel::Image& image) {
    auto flat = pixel::rasterizeHalfFloat(image);
    if (!flat) throw Problem(kFramePreparationFailed);
    return *flat;
}

using Engine::displayRaster;

// The role is part of the key because one LUT gives different pictures as input and as look. The
// prefixes keep a file's URL and a look's name apart: a look called Teal, shown as a look, has the
// key "falselook:Teal".
std::string tileKey(const LUTOption& option, bool asInput) {
    return std::string(asInput ? "true" : "false") + (option.url ? "file:" + option.url->string() : "look:" + option.name);
}

// The cost charged to the cube cache: 1,000 floats count as 4,000 bytes, a cube without a lattice
// as 0.
std::size_t latticeBytes(const Cube& cube) { return cube.data ? cube.data->size() * sizeof(float) : 0; }

}  // namespace

// --- Lanes -----------------------------------------------------------------------------------

LUTLane::LUTLane(std::string queueName) : queue_(QueueExecutor::serial(std::move(queueName))) {}

std::optional<Cube> LUTLane::cube(const LUTOption& option, const LUTPreviews& previews,
                                  const CancellationToken& cancel) {
    std::lock_guard lock(serving_);
    return cubeServing(option, previews, cancel);
}

// Runs with serving_ already held by cube or tile. A std::mutex cannot be locked twice by one
// thread, which is why tile calls this and not cube. The shot's library is asked first, then the
// lane's cache, then the file.
std::optional<Cube> LUTLane::cubeServing(const LUTOption& option, const LUTPreviews& previews,
                                         const CancellationToken& cancel) {
    throwIfCancelled(cancel);
    const GradeSnapshot& shot = previews.shot();
    const std::string name = lookName(shot.luts, option);
    if (const auto found = shot.library.find(name); found != shot.library.end()) {
        // Another project may have left a cube of another file under the same name.
        const auto origin = shot.origins.find(name);
        // An option without a file takes the library's cube by name alone. One with a file needs a
        // recorded origin equal to its URL; a missing origin counts as a mismatch and leads on to
        // the file.
        if (!option.url || (origin != shot.origins.end() && origin->second == *option.url)) return found->second;
    }
    if (!option.url) return std::nullopt;
    if (auto cached = cubes_.find(*option.url)) return cached;
    Cube loaded = previews.loadCube(*option.url);
    cubes_.insert(*option.url, loaded, latticeBytes(loaded));
    return loaded;
}

pixel::Bitmap LUTLane::tile(const LUTOption& option, bool asInput, const LUTPreviews& previews,
                            const CancellationToken& cancel) {
    std::lock_guard lock(serving_);
    throwIfCancelled(cancel);
    const std::string key = tileKey(option, asInput);
    if (auto cached = tiles_.find(key)) return *cached;
    const std::optional<Cube> cube = cubeServing(option, previews, cancel);
    pixel::Bitmap tile = previews.render(option, cube, asInput, true, 1, cancel);
    // The cost is the pixel memory: a 320 by 180 tile with 1,280-byte rows costs 230,400 bytes, so
    // about 45 of them fit the limit.
    tiles_.insert(key, tile, static_cast<std::size_t>(tile.rowBytes()) * static_cast<std::size_t>(tile.height()));
    return tile;
}

// --- The previews ----------------------------------------------------------------------------

LUTPreviews::LUTPreviews(GradeSnapshot shot, const CancellationToken& cancel, CubeLoader loader)
    : shot_(std::move(shot)), loader_(loader ? std::move(loader) : CubeLoader(&Cube::load)) {
    for (int i = 0; i < kLaneCount; ++i)
        lanes_[std::size_t(i)] = std::make_unique<LUTLane>("Kelmo.lutTiles." + std::to_string(i + 1));
    detail_ = std::make_unique<Detail>();
    detail_->queue = QueueExecutor::serial("Kelmo.lutDetail");
    throwIfCancelled(cancel);

    const Grade& grade = shot_.frame.grade;
    original_ = shot_.image;
    if (grade.temporalAmount && *grade.temporalAmount > 0 && !shot_.frames.empty()) {
        // When the filter gives no picture, original_ stays the shot's own image; that is not an
        // error.
        if (auto filtered = TemporalStream::filter(shot_.image, shot_.frames, *grade.temporalAmount))
            original_ = prepareFrame(*filtered);
    }
    throwIfCancelled(cancel);

    // The base must be free of the shot's look, because render puts a candidate's look on top of
    // it.
    Grade withoutLook = grade;
    withoutLook.mix = 0;
    base_ = prepareFrame(
        Engine::develop(original_, withoutLook, shot_.library, {}, shot_.image.colorSpace(), shot_.time));
    throwIfCancelled(cancel);

    thumbnailBase_ = prepareFrame(Engine::fitLongEdge(base_, kThumbnailEdge));
    auto neutral = displayRaster(thumbnailBase_);
    auto before = neutral ? displayRaster(Engine::applyLook(thumbnailBase_, grade, shot_.library)) : std::nullopt;
    if (!neutral || !before) throw Problem(kComparisonFailed);
    neutral_ = std::move(*neutral);
    before_ = std::move(*before);
}

std::size_t LUTPreviews::laneIndex(const LUTOption& option) {
    return std::hash<LUTOption>{}(option) % kLaneCount;
}

LUTLane& LUTPreviews::lane(const LUTOption& option) const { return *lanes_[laneIndex(option)]; }

LUTPreviews::Result LUTPreviews::detail(const LUTOption& option, bool asInput, double strength,
                                        const CancellationToken& cancel) const {
    std::lock_guard lock(detail_->serving);
    std::optional<Cube> cube;
    // Strength and role are not compared, so changing either for the same option reuses the cube.
    // An empty cube is remembered too, and a lookup that throws leaves the previous pair in place.
    if (detail_->last && detail_->last->first == option) {
        cube = detail_->last->second;
    } else {
        cube = lane(option).cube(option, *this, cancel);
        throwIfCancelled(cancel);
        detail_->last.emplace(option, cube);
    }
    return {render(option, cube, asInput, false, strength, cancel), cube};
}

pixel::Bitmap LUTPreviews::render(const LUTOption& option, const std::optional<Cube>& cube, bool asInput,
                                  bool thumbnail, double strength, const CancellationToken& cancel) const {
    throwIfCancelled(cancel);
    const Grade grade = gradeApplyingLUT(option, asInput, strength, shot_);

    Engine::CubeLibrary cubes;
    pixel::Image picture;
    if (asInput) {
        // The develop call gets just the cubes this grade names: the candidate under the camera
        // name and the look's own cube from the shot.
        if (grade.camera && cube) cubes.emplace(*grade.camera, *cube);
        if (const auto look = shot_.library.find(grade.look); look != shot_.library.end())
            cubes.emplace(grade.look, look->second);
        // The whole chain runs on the source, with the LUT as its conversion.
        const pixel::Image source = thumbnail ? Engine::fitLongEdge(original_, kCameraTileEdge) : original_;
        picture = Engine::develop(source, grade, cubes, {}, shot_.image.colorSpace(), shot_.time);
    } else {
        if (cube) cubes.emplace(grade.look, *cube);
        // The adjustments are in the base already: only the look is added.
        picture = Engine::applyLook(thumbnail ? thumbnailBase_ : base_, grade, cubes);
    }
    throwIfCancelled(cancel);
    auto bitmap = displayRaster(picture);
    if (!bitmap) throw Problem(kLUTRenderFailed);
    return std::move(*bitmap);
}

}  // namespace kelmo
