// The sentences with which cubes and sources are refused, as the user reads them.
#include "engine/cubes/Cube.h"
#include "engine/cubes/CubeReader.h"
#include "engine/sources/SourceLoading.h"
#include "engine/cameras/ClipFacts.h"

#include <gtest/gtest.h>

#include "support/Sentences.h"

namespace kelmo {
namespace {

// Pairs each message constant with a literal copy of its text, so rewording one means changing
// both places. The loader tests compare against the constants themselves and would not notice new
// wording. The ranges are written with en dashes, and a plain hyphen in their place would be a
// different string.
TEST(EngineSentences, TheUserReadsEachAsWritten) {
    test::expectSentences({
        {kCubeFileRefused, "Choose a local .cube file smaller than 48 MB."},
        {kWinterIncomplete, "The built-in Winter look is incomplete."},
        {kCubeRowTooLong, "A .cube data row is too long."},
        {kCube1DRefused, "Use a 1D .cube with 2–65,536 RGB rows and a 0–1 input range."},
        {kCubeCombinedRefused, "Combined 1D and 3D LUTs need to be exported as a single 3D .cube."},
        {kCube3DRefused, "Use a unit-range 1D .cube or a 3D .cube with 2–65 points per side."},
        {Engine::kMissingVideoTrackMessage, "Missing video track."},
        {Engine::kNoPlayableDurationMessage, "This clip has no playable duration."},
    });
}

}  // namespace
}  // namespace kelmo
