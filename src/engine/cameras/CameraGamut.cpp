/*
 * Supplies, for each camera profile, a matrix taking linear light to the working primaries and
 * another taking it back. A profile selects its primaries, the pixel library derives both matrices
 * from them, and the first lookup fills a table that later lookups read. The library holds a
 * matrix as nine numbers in a row while CameraGamut nests three rows, so the helpers convert
 * between the two layouts around calls into it.
 */
#include "engine/cameras/CameraGamut.h"

#include "platform/pixel/ColorSpace.h"

namespace kelmo {
namespace {

using pixel::Chromaticities;

// Taking the white point from the pixel library keeps it exactly equal to the library's D65, so
// gamuts built on it need no white adaptation.
constexpr double kD65x = Chromaticities::kD65x, kD65y = Chromaticities::kD65y;

constexpr Chromaticities kBT2020 = Chromaticities::rec2020();
// The order is x, y of red, green, blue, then white. Blue has y = -0.030 here: camera primaries
// may lie outside the visible colours, so negative values are valid and must not be clamped.
constexpr Chromaticities kVGamut{0.730, 0.280, 0.165, 0.840, 0.100, -0.030, kD65x, kD65y};
constexpr Chromaticities kSGamut3{0.730, 0.280, 0.140, 0.855, 0.100, -0.050, kD65x, kD65y};
constexpr Chromaticities kSGamut3Cine{0.766, 0.275, 0.225, 0.800, 0.089, -0.087, kD65x, kD65y};
constexpr Chromaticities kAppleWideGamut{0.725, 0.301, 0.221, 0.814, 0.068, -0.076, kD65x, kD65y};
constexpr Chromaticities kFGamutC{0.7347, 0.2653, 0.0263, 0.9737, 0.1173, -0.0224, kD65x, kD65y};
constexpr Chromaticities kArriWideGamut3{0.684, 0.313, 0.221, 0.848, 0.0861, -0.102, kD65x, kD65y};
constexpr Chromaticities kArriWideGamut4{0.7347, 0.2653, 0.1424, 0.8576, 0.0991, -0.0308, kD65x, kD65y};
// Green's y of 1.493994 exceeds 1 for the same reason: it is a mathematical primary, not a real
// colour.
constexpr Chromaticities kRedWideGamut{0.780308, 0.304253, 0.121595, 1.493994, 0.095612, -0.084589, kD65x, kD65y};
// Blackmagic Wide Gamut is defined on a white slightly off D65.
constexpr Chromaticities kBlackmagicWideGamut{0.7177215, 0.3171181, 0.2280410, 0.8615690,
                                              0.1005841, -0.0820452, 0.3127170, 0.3290312};
constexpr Chromaticities kDaVinciWideGamut{0.8, 0.313, 0.1682, 0.9877, 0.079, -0.1155, kD65x, kD65y};
constexpr Chromaticities kCinemaGamut{0.74, 0.27, 0.17, 1.14, 0.08, -0.1, kD65x, kD65y};
constexpr Chromaticities kDGamut{0.71, 0.31, 0.21, 0.88, 0.09, -0.08, kD65x, kD65y};

// Row-major: m[3] becomes row 1, column 0. flat() undoes this exactly.
CameraGamut::Matrix rows(const pixel::Matrix3& m) {
    return {{{m[0], m[1], m[2]}, {m[3], m[4], m[5]}, {m[6], m[7], m[8]}}};
}

pixel::Matrix3 flat(const CameraGamut::Matrix& m) {
    return {m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]};
}

// The pixel engine's own conversion of linear light in these primaries to the
// working space, Bradford-adapted to D65 where the white differs, and back.
CameraGamut makeGamut(const Chromaticities& primaries) {
    const pixel::ColorSpace space = pixel::ColorSpace::custom(primaries, pixel::TransferCurve{});
    // Both members have the same type, so swapping the two would still compile and reverse the
    // conversion.
    return {rows(space.toWorking()), rows(space.fromWorking())};
}

CameraGamut identityGamut() { return {CameraGamut::identity(), CameraGamut::identity()}; }

CameraGamut buildGamut(CameraProfile profile) {
    switch (profile) {
    case CameraProfile::vLog: return makeGamut(kVGamut);
    case CameraProfile::sLog3Cine: return makeGamut(kSGamut3Cine);
    case CameraProfile::sLog3:
    case CameraProfile::sLog2: return makeGamut(kSGamut3);
    case CameraProfile::appleLog: return makeGamut(kBT2020);
    case CameraProfile::appleLog2: return makeGamut(kAppleWideGamut);
    case CameraProfile::fLog:
    case CameraProfile::fLog2: return makeGamut(kBT2020);
    case CameraProfile::fLog2C: return makeGamut(kFGamutC);
    case CameraProfile::nLog: return makeGamut(kBT2020);
    case CameraProfile::logC3: return makeGamut(kArriWideGamut3);
    case CameraProfile::logC4: return makeGamut(kArriWideGamut4);
    case CameraProfile::redLog3G10: return makeGamut(kRedWideGamut);
    case CameraProfile::blackmagicGen5: return makeGamut(kBlackmagicWideGamut);
    case CameraProfile::davinciIntermediate: return makeGamut(kDaVinciWideGamut);
    case CameraProfile::canonLog2:
    case CameraProfile::canonLog3: return makeGamut(kCinemaGamut);
    case CameraProfile::canonLog2BT2020:
    case CameraProfile::canonLog3BT2020: return makeGamut(kBT2020);
    case CameraProfile::canonLog2BT709:
    case CameraProfile::canonLog3BT709: return identityGamut();
    case CameraProfile::dLog: return makeGamut(kDGamut);
    }
    // Reached only by a value with no case above, which is then treated as already being in
    // Rec.709 primaries.
    return identityGamut();
}

}  // namespace

CameraGamut::Vector CameraGamut::apply(const Matrix& m, const Vector& v) { return pixel::apply(flat(m), v); }

CameraGamut::Matrix CameraGamut::multiply(const Matrix& a, const Matrix& b) {
    return rows(pixel::multiply(flat(a), flat(b)));
}

CameraGamut::Matrix CameraGamut::primariesToXyz(const std::array<std::array<double, 2>, 3>& primaries,
                                                const std::array<double, 2>& white) {
    return rows(pixel::rgbToXYZ({primaries[0][0], primaries[0][1], primaries[1][0], primaries[1][1], primaries[2][0],
                                 primaries[2][1], white[0], white[1]}));
}

const CameraGamut& gamutMatrix(CameraProfile profile) {
    // C++ initialises a local static once even when several threads arrive together, so the table
    // needs no lock.
    static const auto all = [] {
        std::array<CameraGamut, kCameraProfileCount> result{};
        // Storing by indexOf, as the lookup does, makes the order of allCameraProfiles()
        // irrelevant.
        for (auto p : allCameraProfiles()) result[indexOf(p)] = buildGamut(p);
        return result;
    }();
    // at() throws std::out_of_range for an index past the table.
    return all.at(indexOf(profile));
}

}  // namespace kelmo
