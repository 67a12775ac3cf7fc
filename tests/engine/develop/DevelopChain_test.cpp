/*
 * Pins down how a grade becomes a chain of develop steps, and how that chain is trimmed and folded
 * before it is rendered. developChain turns a grade into one record per step at a fixed position,
 * dropNeutralSteps removes the records that change nothing, and foldConversion then merges the
 * camera conversion and the foldable run behind it into one lookup. The tests share one cube
 * table, and records point into it, so cube identity is checked by address as well as by CubeRef
 * equality. The last test covers that equality by itself, including after a cube has been
 * destroyed.
 */
#include "engine/develop/DevelopChain.h"

#include "engine/cameras/CameraConversion.h"
#include "engine/develop/Develop.h"
#include "engine/develop/DevelopFold.h"
#include "platform/pixel/RenderContext.h"

#include <gtest/gtest.h>

#include "support/GradeFixtures.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace kelmo {
namespace {

using pixel::Bitmap;
using pixel::Image;
using pixel::PixelFormat;
using Engine::CubeRef;
namespace steps = Engine::steps;

const char* const kVLog = "Panasonic V-Log \u2192 SDR";
// NaN equals nothing and fails every ordered comparison, so it tells a step that needs a strength
// above 0 from one that is neutral only at exactly 0.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Codes a camera might record: a ramp across, a few levels down.
Image codes(int w = 48, int h = 32) {
    // Both sides must be at least 2: the ramps divide by w - 1 and h - 1, so that the last column
    // and row reach exactly 1, and a side of 1 would give 0/0.
    Bitmap b(w, h, PixelFormat::RGBAf);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float* p = b.row<float>(y) + 4 * x;
            p[0] = float(x) / float(w - 1), p[1] = float(y) / float(h - 1), p[2] = 0.4f, p[3] = 1;
        }
    return Image::fromBitmap(b, pixel::ColorSpace::rec709());
}

// Red runs fastest and blue slowest. With n = 5 the grid steps by 0.25 and holds 125 points. Blue
// is scaled by 0.9, so the white corner maps to (1, 1, 0.9) and the cube is not an identity. Each
// call allocates a new lattice, which the CubeRef test relies on; n must be at least 2.
Cube latticeCube(int n = 5) {
    Cube cube;
    cube.dimension = n;
    auto lattice = std::make_shared<CubeLattice>();
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r)
                lattice->insert(lattice->end(), {float(r) / float(n - 1), float(g) / float(n - 1), 0.9f * float(b) / float(n - 1), 1});
    cube.data = lattice;
    return cube;
}

const Engine::CubeLibrary& library() {
    // Built once and kept for the whole run, so the address of a cube in it stays valid and the
    // tests can compare pointers with &library().at(...).
    static const Engine::CubeLibrary table = [] {
        Engine::CubeLibrary t(builtInCameraCubes().begin(), builtInCameraCubes().end());
        t.emplace("Imported", latticeCube());
        return t;
    }();
    return table;
}

// Values in extended linear light, four per pixel, gathered row by row so that nothing is assumed
// about how rows lie in memory. Callers compare the vectors exactly, so a NaN in the picture would
// make even equal renders differ.
std::vector<float> pixels(const Image& image) {
    const Bitmap b = pixel::RenderContext::shared().render(image, image.extent(), PixelFormat::RGBAf,
                                                           pixel::ColorSpace::extendedLinearSRGB());
    std::vector<float> v;
    for (int y = 0; y < b.height(); ++y) v.insert(v.end(), b.row<float>(y), b.row<float>(y) + 4 * b.width());
    return v;
}

// ---------------------------------------------------------------- building

TEST(DevelopChain, OneRecordPerStepInTheFixedOrder) {
    // The slider values expected below but not set here, such as exposure 0.3 and contrast 20,
    // come from fullClipGrade; changing that fixture changes what this test must expect.
    Grade grade = test::fullClipGrade(kVLog, "Imported", 0.6);
    grade.temporalAmount = 30;
    grade.reduction = 40;
    grade.masks = std::vector<LocalMask>{LocalMask{}};
    grade.crop = Framing{1, 1.5, 2, 0.5, 0.5};
    const std::vector<Image> neighbours = {codes(), codes()};
    const Engine::DevelopChain chain =
        Engine::developChain(grade, library(), neighbours, pixel::ColorSpace::sRGB(), 2.5);
    // Fatal on failure, because the lines below index up to chain[9].
    ASSERT_EQ(chain.size(), 10u);

    // std::get throws if the record at this position is of another type, so these reads check the
    // order of the steps as well as their values.
    const auto& temporal = std::get<steps::TemporalNoiseReduction>(chain[0]);
    EXPECT_EQ(temporal.neighbours.size(), 2u);
    EXPECT_EQ(temporal.strength, 30);
    const auto& conversion = std::get<steps::CameraConversion>(chain[1]);
    // Compares addresses: the record refers to the table's own cube and not to a copy, so the
    // table has to outlive any read through the record.
    EXPECT_EQ(conversion.cube.get(), &library().at(kVLog));
    EXPECT_EQ(conversion.exposureOffset, 0) << "no log exposure counts as 0";
    EXPECT_EQ(conversion.sourceSpace, pixel::ColorSpace::sRGB());
    EXPECT_EQ(std::get<steps::ExposureAndBalance>(chain[2]), (steps::ExposureAndBalance{0.3, 12, -4}));
    EXPECT_EQ(std::get<steps::SpatialNoiseReduction>(chain[3]), (steps::SpatialNoiseReduction{40, 50}))
        << "no retained detail counts as 50";
    EXPECT_EQ(std::get<steps::HighlightsAndShadows>(chain[4]), (steps::HighlightsAndShadows{-25, 15}));
    EXPECT_EQ(std::get<steps::Contrast>(chain[5]).amount, 20);
    EXPECT_EQ(std::get<steps::Saturation>(chain[6]).color, 10);
    EXPECT_EQ(std::get<steps::LocalMasks>(chain[7]), (steps::LocalMasks{*grade.masks, 2.5}));
    EXPECT_EQ(std::get<steps::CropAndStraighten>(chain[8]).crop, grade.crop);
    const auto& look = std::get<steps::Look>(chain[9]);
    EXPECT_EQ(look.name, "Imported");
    EXPECT_EQ(look.mix, 0.6);
    EXPECT_EQ(look.camera, grade.camera);
    EXPECT_EQ(look.cube.get(), &library().at("Imported"));

    // Names the table lacks, and built-in looks, refer to no cube.
    grade.camera = "A LUT whose file went missing";
    grade.look = "Honey";
    // No neighbours and no source space are given, yet positions 1 and 9 still hold the conversion
    // and the look: a step with nothing to do gets a neutral record, not a gap.
    const Engine::DevelopChain other = Engine::developChain(grade, library(), {}, std::nullopt, 0);
    EXPECT_FALSE(std::get<steps::CameraConversion>(other[1]).cube);
    EXPECT_FALSE(std::get<steps::Look>(other[9]).cube);
    EXPECT_EQ(std::get<steps::Contrast>(Engine::developChain(Grade(), library(), {}, std::nullopt, 0)[5]).amount, 0)
        << "no contrast counts as 0";
}

// ---------------------------------------------------------------- what the steps say

TEST(DevelopChain, StepsSayWhetherTheyAreNeutralAndMayFold) {
    const Image picture = codes();
    const CubeRef imported(&library().at("Imported"));
    const CubeRef builtIn(&library().at(kVLog));
    struct Case {
        const char* name;
        Engine::DevelopStep step;
        // Applying a neutral step must hand back the picture's own recipe, which is stricter than
        // rendering to equal pixels.
        bool neutral;
        // Independent of neutral: contrast at 0 is both, while a reduction of 0 is neutral but may
        // not fold. For a look the answer also depends on its cube.
        bool mayFold;
    };
    const std::vector<Case> cases = {
        {"temporal without neighbours", steps::TemporalNoiseReduction{{}, 50}, true, false},
        {"temporal at 0", steps::TemporalNoiseReduction{{picture}, 0}, true, false},
        {"temporal at NaN", steps::TemporalNoiseReduction{{picture}, kNaN}, true, false},
        {"temporal", steps::TemporalNoiseReduction{{picture}, 50}, false, false},
        {"conversion without a cube", steps::CameraConversion{}, true, false},
        {"conversion", steps::CameraConversion{builtIn, 0, std::nullopt}, false, false},
        {"balance at 0 and −0", steps::ExposureAndBalance{0, -0.0, 0}, true, true},
        {"balance with NaN", steps::ExposureAndBalance{0, kNaN, 0}, false, true},
        {"tint alone", steps::ExposureAndBalance{0, 0, 3}, false, true},
        {"reduction 0", steps::SpatialNoiseReduction{0, 20}, true, false},
        {"negative reduction", steps::SpatialNoiseReduction{-5, 50}, true, false},
        {"reduction NaN", steps::SpatialNoiseReduction{kNaN, 50}, true, false},
        {"reduction", steps::SpatialNoiseReduction{10, 50}, false, false},
        {"tones at 0", steps::HighlightsAndShadows{0, 0}, true, true},
        {"highlights −100", steps::HighlightsAndShadows{-100, 0}, false, true},
        {"contrast 0", steps::Contrast{0}, true, true},
        {"contrast", steps::Contrast{-30}, false, true},
        {"saturation 0", steps::Saturation{0}, true, true},
        {"saturation", steps::Saturation{-100}, false, true},
        {"no masks", steps::LocalMasks{{}, 0}, true, false},
        {"a mask", steps::LocalMasks{{LocalMask{}}, 0}, false, false},
        {"no crop", steps::CropAndStraighten{}, true, false},
        {"a crop", steps::CropAndStraighten{Framing{1, 2, 0, 0.5, 0.5}}, false, false},
        {"Clean", steps::Look{"Clean", 1, std::nullopt, {}}, true, true},
        {"a look at 0", steps::Look{"Honey", 0, std::nullopt, {}}, true, true},
        {"a look at a negative strength", steps::Look{"Mono", -0.5, std::nullopt, {}}, true, true},
        {"a look the table lacks", steps::Look{"Nowhere", 1, std::nullopt, {}}, true, true},
        {"a built-in look", steps::Look{"Honey", 0.4, std::nullopt, {}}, false, true},
        {"a cube look", steps::Look{"Imported", 1, std::nullopt, imported}, false, true},
        // Its log decoding is too curved for a lattice over the whole range.
        {"a conversion used as a look", steps::Look{kVLog, 1, std::nullopt, builtIn}, false, false},
        {"a folded conversion", steps::FoldedConversion{}, false, false},
    };
    Engine::DevelopChain chain;
    for (const Case& c : cases) {
        EXPECT_EQ(Engine::isNeutral(c.step), c.neutral) << c.name;
        EXPECT_EQ(Engine::mayFold(c.step), c.mayFold) << c.name;
        // Only neutral records are applied, so the FoldedConversion without a lattice is asked
        // about here but not run.
        if (c.neutral) {
            EXPECT_TRUE(Engine::applyStep(c.step, picture).isSameRecipe(picture)) << c.name;
        }
        chain.push_back(c.step);
    }
    // The pass keeps the others, in order.
    Engine::dropNeutralSteps(chain);
    // Walks the cases and the trimmed chain side by side. The first three cases are neutral and
    // skipped, so "temporal" must be chain[0], "conversion" chain[1] and "balance with NaN"
    // chain[2].
    std::size_t kept = 0;
    for (const Case& c : cases) {
        if (c.neutral) continue;
        // Stops before reading past the end if the pass dropped too much; the count after the loop
        // catches a pass that dropped too little.
        ASSERT_LT(kept, chain.size());
        EXPECT_EQ(chain[kept].index(), c.step.index()) << c.name;
        EXPECT_FALSE(Engine::isNeutral(chain[kept++])) << c.name;
    }
    EXPECT_EQ(kept, chain.size());
    EXPECT_TRUE(Engine::render({}, picture).isSameRecipe(picture));
}

// ---------------------------------------------------------------- folding

// The kinds of step in a chain, in order.
std::vector<std::size_t> kinds(const Engine::DevelopChain& chain) {
    std::vector<std::size_t> out;
    for (const Engine::DevelopStep& s : chain) out.push_back(s.index());
    return out;
}

// The position of Step among the variant's alternatives, taken from a default-constructed record,
// so expected lists can name types instead of numbers. Step must be default-constructible.
template <class Step>
std::size_t kind() {
    return Engine::DevelopStep(Step{}).index();
}

TEST(DevelopChain, TheFoldPassTakesTheConversionAndTheRunAfterIt) {
    const Image picture = codes();
    // Neutral records are dropped before folding. A reduction of 0 sits between balance and tones
    // and may not fold, so left in place it could end the run right there.
    auto chainOf = [&](const Grade& grade) {
        Engine::DevelopChain chain = Engine::developChain(grade, library(), {}, std::nullopt, 0);
        Engine::dropNeutralSteps(chain);
        return chain;
    };
    Grade grade = test::fullClipGrade(kVLog, "Mono", 0.8);
    grade.masks = std::vector<LocalMask>{LocalMask{}};
    Engine::DevelopChain chain = chainOf(grade);
    // foldConversion rewrites the chain in place, so a copy is kept for the refusals tested
    // further down.
    const Engine::DevelopChain unfolded = chain;
    // The size has to match what develop picks, or the exact pixel comparison below would compare
    // two different lattices. Folding::always gives a picture this small, 48 × 32, the coarse
    // size.
    EXPECT_TRUE(Engine::foldConversion(chain, picture, Engine::kFoldCoarse));
    // The conversion, balance, tones, contrast and saturation are one lookup; the mask
    // ends the run, so the look after it stays a step of its own.
    EXPECT_EQ(kinds(chain), (std::vector<std::size_t>{kind<steps::FoldedConversion>(), kind<steps::LocalMasks>(),
                                                      kind<steps::Look>()}));
    const auto& folded = std::get<steps::FoldedConversion>(chain[0]);
    EXPECT_EQ(folded.conversion.get(), &library().at(kVLog));
    ASSERT_TRUE(folded.lattice);
    // The folded chain renders what develop folds.
    EXPECT_EQ(pixels(Engine::render(chain, picture)),
              pixels(Engine::develop(picture, grade, library(), {}, std::nullopt, 0, Engine::Folding::always)));

    // Left as they are: no lattice size, a step right after the conversion that may not
    // fold, a conversion that does not clamp its input, no conversion at all.
    Engine::DevelopChain same = unfolded;
    // 0 is what foldDimension returns for a picture too small to be worth a bake, so it has to
    // mean "do not fold".
    EXPECT_FALSE(Engine::foldConversion(same, picture, 0));
    EXPECT_EQ(same, unfolded) << "no lattice size";
    // Exposure and balance stay unset, so their record is dropped and the reduction directly
    // follows the conversion. The saturation behind it could fold but is out of reach.
    Grade noise;
    noise.camera = kVLog;
    noise.reduction = 30;
    noise.color = 20;
    same = chainOf(noise);
    EXPECT_FALSE(Engine::foldConversion(same, picture, Engine::kFoldCoarse));
    EXPECT_EQ(same, chainOf(noise)) << "noise reduction right after the conversion";
    Engine::CubeLibrary partial = library();
    Cube incomplete = latticeCube();
    // A dimension of 9 calls for 729 points, and the lattice has 125.
    incomplete.dimension = 9;  // more points than the lattice holds
    partial.insert_or_assign("Imported", incomplete);
    Grade lut = test::fullClipGrade("Imported", "Clean", 1);
    // Built by hand because chainOf looks cubes up in library(), not in this altered table. For
    // the same reason the chain is copied below for comparison instead of being built again.
    same = Engine::developChain(lut, partial, {}, std::nullopt, 0);
    Engine::dropNeutralSteps(same);
    const Engine::DevelopChain before = same;
    EXPECT_FALSE(Engine::foldConversion(same, picture, Engine::kFoldCoarse));
    EXPECT_EQ(same, before) << "an incomplete lattice";
    // Without a camera the conversion record has no cube and is dropped as neutral, so the chain
    // starts with the balance and there is no conversion to fold into.
    grade.camera.reset();
    same = chainOf(grade);
    EXPECT_FALSE(Engine::foldConversion(same, picture, Engine::kFoldCoarse));
    EXPECT_EQ(same, chainOf(grade)) << "no conversion";
}

// ---------------------------------------------------------------- cube references

TEST(CubeRef, EqualForTheVeryCubeOnly) {
    const Cube& vlog = library().at(kVLog);
    const Cube copyOfVLog = vlog;
    // On the heap so that it can be destroyed midway while kept still refers to it.
    auto imported = std::make_unique<Cube>(latticeCube());
    const Cube sharing = *imported;  // a copy shares the lattice
    const CubeRef kept(imported.get());
    EXPECT_EQ(CubeRef(&vlog), CubeRef(&copyOfVLog)) << "built-in conversions by what they convert";
    EXPECT_NE(CubeRef(&vlog), CubeRef(&library().at("Kelmo camera / sLog3 / rec709")));
    EXPECT_EQ(kept, CubeRef(&sharing));
    EXPECT_NE(kept, CubeRef(&vlog));
    EXPECT_NE(kept, CubeRef());
    EXPECT_EQ(CubeRef(), CubeRef());
    // The same values loaded anew are a new cube, also once the first one is gone
    // (its memory may well be reused).
    const Cube reloaded = latticeCube();
    EXPECT_NE(kept, CubeRef(&reloaded));
    // From here on kept may only be compared, not read through. The lattice survives because
    // sharing holds it, so the cube made next can reuse the old cube's address but not its
    // lattice's.
    imported.reset();
    auto again = std::make_unique<Cube>(latticeCube());
    EXPECT_NE(kept, CubeRef(again.get()));
    EXPECT_EQ(kept, CubeRef(&sharing)) << "the lattice lives on in the copy";
}

}  // namespace
}  // namespace kelmo
