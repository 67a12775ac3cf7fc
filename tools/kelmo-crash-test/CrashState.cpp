/*
 * Turns edit numbers into exposures and back, so that the shots alone tell how many edits a
 * document holds and whether they belong together.
 */
#include "CrashState.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace kelmo::crash {

// editsIn compares exactly, so the expected value has to come from this same division.
double editExposure(std::int64_t n) { return double(n) / 1'000'000.0; }

std::size_t editedShot(std::int64_t n, std::size_t shots) { return std::size_t(n % std::int64_t(shots)); }

std::optional<std::int64_t> editsIn(const ShotList& items) {
    const auto count = std::int64_t(items.size());
    if (count == 0) return std::nullopt;
    std::int64_t last = 0;
    for (const Frame& item : items) last = std::max<std::int64_t>(last, std::llround(item.grade.exposure * 1'000'000.0));
    // With 5 shots and last = 7, shot 1 must hold edit 7 − (6 mod 5) = 6 and shot 3 edit 7 − (4
    // mod 5) = 3. With last = 3, shots 0 and 4 are untouched and must hold 0.
    for (std::int64_t i = 0; i < count; ++i) {
        // The last edit up to `last` that touched shot i, if any.
        std::int64_t n = i <= last ? last - (last - i) % count : 0;
        const double expected = n >= 1 ? editExposure(n) : 0.0;
        if (items[std::size_t(i)].grade.exposure != expected) return std::nullopt;
    }
    return last;
}

Session initialDocument(const Layout& layout, std::size_t shots) {
    Session document;
    for (std::size_t i = 0; i < shots; ++i) {
        Frame shot{Url::fromFilePath((layout.shots() / ("IMG_" + std::to_string(i) + ".jpg")).string())};
        document.items.push_back(std::move(shot));
    }
    // Selecting the first shot requires at least one.
    document.selected = document.items.front().url;
    return document;
}

}  // namespace kelmo::crash
