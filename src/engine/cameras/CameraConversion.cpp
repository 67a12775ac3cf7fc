/*
 * Bakes camera conversions into 65-point lattices and keeps the recent ones in a cache. cubeData
 * looks a lattice up by title and exposure offset; on a miss fillCube decodes each grid code to
 * linear light, applies the gamut matrix and the exposure gain, and then either encodes for the
 * output profile or tones for SDR. The cache pairs a list in order of use with an index of
 * iterators into it, both under one mutex, and baking happens outside that lock.
 */
#include "engine/cameras/CameraConversion.h"

#include "engine/cameras/CameraCurves.h"
#include "engine/cameras/CameraGamut.h"
#include "platform/dispatch/ThreadPool.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kelmo {
namespace {

using Vector = CameraGamut::Vector;

constexpr int kPoints = CameraTransform::kCubeDimension;
// 64 steps of 1/64 reach exactly 1.0 at the last of the 65 points, with no rounding on the way.
constexpr double kGridStep = 0.015625;  // 1/64

Vector add(const Vector& a, const Vector& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vector scale(const Vector& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }

// NaN is caught first because std::clamp would pass it through into the lattice.
float encodeClamped(const CameraCurve& curve, double linear) {
    const double code = curve.encode(linear);
    if (std::isnan(code)) return 0.0f;
    return static_cast<float>(std::clamp(code, 0.0, 1.0));
}

}  // namespace

// Brings linear light into 0..1 by mixing toward the luminance y, then rolling off the highlights.
// For {1, 0.5, -0.2}, y is 0.5558 and the spread 0.7558, so t is 0.7354: blue lands on 0, red on
// 0.8824, and the shoulder takes red to about 0.753. With no negative channel t is 1 and only the
// shoulder acts.
std::array<double, 3> CameraTransform::sdrTone(const std::array<double, 3>& rgb) {
    const double y = 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
    if (y < 0) return {0, 0, 0};
    const double lowest = std::min({rgb[0], rgb[1], rgb[2]});
    const double spread = y - lowest;
    // Just far enough toward grey that the lowest channel reaches zero.
    const double t = spread >= 0.000001 ? std::min(y / spread, 1.0) : std::min(y / 0.000001, 1.0);
    // Pulled by y / spread, the lowest channel lands on zero but for rounding, which
    // leaves it a little either side: it is put there exactly.
    const bool pulled = spread >= 0.000001 && y < spread;
    std::array<double, 3> out{};
    for (int c = 0; c < 3; ++c) {
        double v = pulled && rgb[c] == lowest ? 0.0 : std::max(y + (rgb[c] - y) * t, 0.0);
        // Meets the identity with slope 1 at 0.46 and approaches 1 from below.
        if (v > 0.46) v = 0.46 + 0.54 * (1.0 - std::exp(-(v - 0.46) / 0.54));
        out[c] = v;
    }
    return out;
}

// to_chars writes the shortest text that reads back as the same double, so different offsets never
// share a key, and 32 characters hold any double. An offset of 0.5 ends the key in "/0.5".
std::string CameraTransform::cacheKey(const CameraTransform& transform, double exposureOffset) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, exposureOffset).ptr;
    std::string key = transform.title();
    key.push_back('/');
    key.append(text, end);
    return key;
}

void CameraTransform::fillCube(const CameraTransform& transform, double exposureOffset, CubeLattice& lattice) {
    const std::size_t floats = std::size_t(kPoints) * kPoints * kPoints * 4;
    // A buffer of the right size is reused without clearing, as each of its floats is written
    // below.
    if (lattice.size() != floats) lattice.assign(floats, 0.0f);

    const CameraCurve& curve = cameraCurve(transform.input);
    const auto& m = gamutMatrix(transform.input).forward;
    // The offset is in stops and acts on linear light: 1 doubles it, -1 halves it.
    const double gain = std::exp2(exposureOffset);

    // The transfer curve and the matrix are evaluated per grid value and axis;
    // the light of a point is the sum of its three columns, each the matrix's
    // column times the decoded value alone. A code that decodes to 0 gives a column
    // of exact zeros, so black is exactly 0 rather than the one-ulp residue of
    // terms that cancel.
    std::array<Vector, kPoints> red{}, green{}, blue{};
    for (int k = 0; k < kPoints; ++k) {
        const double d = curve.decode(k * kGridStep);
        red[k] = scale(CameraGamut::apply(m, {d, 0, 0}), gain);
        green[k] = scale(CameraGamut::apply(m, {0, d, 0}), gain);
        blue[k] = scale(CameraGamut::apply(m, {0, 0, d}), gain);
    }

    const std::optional<CameraProfile> output = transform.output;
    const CameraCurve* outCurve = output ? &cameraCurve(*output) : nullptr;
    const CameraGamut::Matrix toOutput = output ? gamutMatrix(*output).inverse : CameraGamut::identity();
    float* const cells = lattice.data();

    auto fillSlice = [&](std::size_t i) {
        // Blue is the slowest index and red the fastest. Blue 1, green 2, red 3 is entry 1*4225 +
        // 2*65 + 3 = 4358, which starts at float 17432.
        float* cell = cells + i * kPoints * kPoints * 4;
        for (int j = 0; j < kPoints; ++j) {
            const Vector blueGreen = add(blue[i], green[j]);
            for (int k = 0; k < kPoints; ++k, cell += 4) {
                const Vector v = add(red[k], blueGreen);
                if (outCurve) {
                    const Vector w = CameraGamut::apply(toOutput, v);
                    cell[0] = encodeClamped(*outCurve, w[0]);
                    cell[1] = encodeClamped(*outCurve, w[1]);
                    cell[2] = encodeClamped(*outCurve, w[2]);
                } else {
                    const auto tone = sdrTone(v);
                    cell[0] = static_cast<float>(tone[0]);
                    cell[1] = static_cast<float>(tone[1]);
                    cell[2] = static_cast<float>(tone[2]);
                }
                cell[3] = 1.0f;
            }
        }
    };
    // Each slice writes only its own 65*65*4 floats, so the workers need no lock. The lambda
    // refers to locals of this function, so the call must not return before the last slice is
    // done.
    ThreadPool::shared().parallelFor(kPoints, fillSlice);
}

std::shared_ptr<const CubeLattice> CameraTransform::cubeData(const CameraTransform& transform, double exposureOffset) {
    return cubeData(transform, exposureOffset, CameraCubeCache::shared());
}

std::shared_ptr<const CubeLattice> CameraTransform::cubeData(const CameraTransform& transform, double exposureOffset,
                                                             CameraCubeCache& cache) {
    const std::string key = cacheKey(transform, exposureOffset);
    if (auto cached = cache.find(key)) return cached;
    // Two threads missing the same key both bake; the later store replaces the
    // earlier one with identical values.
    auto lattice = std::make_shared<CubeLattice>(std::size_t(kPoints) * kPoints * kPoints * 4, 0.0f);
    fillCube(transform, exposureOffset, *lattice);
    std::shared_ptr<const CubeLattice> baked = std::move(lattice);
    cache.store(key, baked, CameraCubeCache::kEntryCost);
    // The caller's pointer keeps the lattice alive even if the cache drops its entry.
    return baked;
}

CameraCubeCache& CameraCubeCache::shared() {
    static CameraCubeCache cache;
    return cache;
}

std::shared_ptr<const CubeLattice> CameraCubeCache::find(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto found = index_.find(key);
    if (found == index_.end()) return nullptr;
    // splice relinks the node without copying it, so the iterators held in index_ stay valid.
    order_.splice(order_.begin(), order_, found->second);
    return found->second->lattice;
}

// An old entry with this key goes first: its cost must not count twice, and emplace would not
// replace its iterator. With the default limit ten lattices cost 43,940,000; an eleventh makes
// 48,334,000, so the one at the back leaves. An entry costlier than the whole limit is itself
// removed again.
void CameraCubeCache::store(const std::string& key, std::shared_ptr<const CubeLattice> lattice, std::size_t cost) {
    std::lock_guard lock(mutex_);
    if (auto found = index_.find(key); found != index_.end()) removeLocked(found->second);
    order_.push_front({key, std::move(lattice), cost});
    index_.emplace(key, order_.begin());
    totalCost_ += cost;
    while (totalCost_ > costLimit_ && !order_.empty()) removeLocked(std::prev(order_.end()));
}

// The caller holds mutex_, which is not recursive, so no lock is taken here. The index entry goes
// first because the key is read from the list node that the last line destroys.
void CameraCubeCache::removeLocked(std::list<Entry>::iterator entry) {
    totalCost_ -= entry->cost;
    index_.erase(entry->key);
    order_.erase(entry);
}

std::size_t CameraCubeCache::count() const {
    std::lock_guard lock(mutex_);
    return order_.size();
}

std::size_t CameraCubeCache::totalCost() const {
    std::lock_guard lock(mutex_);
    return totalCost_;
}

void CameraCubeCache::clear() {
    std::lock_guard lock(mutex_);
    order_.clear();
    index_.clear();
    totalCost_ = 0;
}

const std::unordered_map<std::string, Cube, CanonicalHash, CanonicalEqual>& builtInCameraCubes() {
    // The static is initialised once, even when several threads arrive together, and is only read
    // afterwards.
    static const auto table = [] {
        std::unordered_map<std::string, Cube, CanonicalHash, CanonicalEqual> result;
        for (const auto& t : builtInCameraTransforms())
            result.emplace(t.title(), Cube{CameraTransform::kCubeDimension, nullptr, t});
        return result;
    }();
    return table;
}

}  // namespace kelmo
