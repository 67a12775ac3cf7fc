#pragma once
// The welcome screen's painting, "LastLight.webp": a lake in the last light of the
// evening, a low sun on the right over far hills, its glitter on the water, and a
// sailing boat drawn from the same paths as the animation's mask. It is made here,
// from our own arithmetic, and the same program always makes the same pixels, so
// the committed file can be checked against a fresh run.
#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

namespace kelmo {

// The painting, 1672 × 941, RGBA8888 (opaque).
QImage paintLastLight();

// The painting as the committed WebP file's bytes; empty when coding fails.
std::vector<std::uint8_t> encodeLastLight(const QImage& painting);

// The painting's file name among the resources.
inline constexpr const char* kLastLightFile = "LastLight.webp";

}  // namespace kelmo
