#include "engine/cameras/CameraGamut.h"

namespace kelmo {
namespace {

using Primaries = std::array<std::array<double, 2>, 3>;
using Chromaticity = std::array<double, 2>;

constexpr Chromaticity kD65{0.3127, 0.3290};
// Blackmagic Wide Gamut is defined on a white slightly off D65.
constexpr Chromaticity kBlackmagicWhite{0.3127170, 0.3290312};

constexpr Primaries kRec709{{{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}}};
constexpr Primaries kBT2020{{{0.708, 0.292}, {0.170, 0.797}, {0.131, 0.046}}};
constexpr Primaries kVGamut{{{0.730, 0.280}, {0.165, 0.840}, {0.100, -0.030}}};
constexpr Primaries kSGamut3{{{0.730, 0.280}, {0.140, 0.855}, {0.100, -0.050}}};
constexpr Primaries kSGamut3Cine{{{0.766, 0.275}, {0.225, 0.800}, {0.089, -0.087}}};
constexpr Primaries kAppleWideGamut{{{0.725, 0.301}, {0.221, 0.814}, {0.068, -0.076}}};
constexpr Primaries kFGamutC{{{0.7347, 0.2653}, {0.0263, 0.9737}, {0.1173, -0.0224}}};
constexpr Primaries kArriWideGamut3{{{0.684, 0.313}, {0.221, 0.848}, {0.0861, -0.102}}};
constexpr Primaries kArriWideGamut4{{{0.7347, 0.2653}, {0.1424, 0.8576}, {0.0991, -0.0308}}};
constexpr Primaries kRedWideGamut{{{0.780308, 0.304253}, {0.121595, 1.493994}, {0.095612, -0.084589}}};
constexpr Primaries kBlackmagicWideGamut{{{0.7177215, 0.3171181}, {0.2280410, 0.8615690}, {0.1005841, -0.0820452}}};
constexpr Primaries kDaVinciWideGamut{{{0.8, 0.313}, {0.1682, 0.9877}, {0.079, -0.1155}}};
constexpr Primaries kCinemaGamut{{{0.74, 0.27}, {0.17, 1.14}, {0.08, -0.1}}};
constexpr Primaries kDGamut{{{0.71, 0.31}, {0.21, 0.88}, {0.09, -0.08}}};

// Bradford cone-response matrix and the D65 / Blackmagic-white response ratios.
constexpr CameraGamut::Matrix kBradford{{{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}}};
constexpr CameraGamut::Vector kBlackmagicConeRatios{0.9999937470201516, 0.9999810796360856,
                                                    1.089766595744681 / 1.0895079475137919};

CameraGamut::Vector whiteXyz(const Chromaticity& c) { return {c[0] / c[1], 1.0, (1.0 - c[0] - c[1]) / c[1]}; }

CameraGamut makeGamut(const CameraGamut::Matrix& toXyz) {
    static const CameraGamut::Matrix xyzToRec709 = CameraGamut::invert(CameraGamut::primariesToXyz(kRec709, kD65));
    CameraGamut gamut;
    gamut.forward = CameraGamut::multiply(xyzToRec709, toXyz);
    gamut.inverse = CameraGamut::invert(gamut.forward);
    return gamut;
}

CameraGamut makeD65Gamut(const Primaries& primaries) { return makeGamut(CameraGamut::primariesToXyz(primaries, kD65)); }

CameraGamut makeBlackmagicGamut() {
    const auto toXyz = CameraGamut::primariesToXyz(kBlackmagicWideGamut, kBlackmagicWhite);
    CameraGamut::Matrix cone{};
    for (int i = 0; i < 3; ++i) cone[i][i] = kBlackmagicConeRatios[i];
    const auto adapt =
        CameraGamut::multiply(CameraGamut::invert(kBradford), CameraGamut::multiply(cone, kBradford));
    return makeGamut(CameraGamut::multiply(adapt, toXyz));
}

CameraGamut identityGamut() { return {CameraGamut::identity(), CameraGamut::identity()}; }

CameraGamut buildGamut(CameraProfile profile) {
    switch (profile) {
    case CameraProfile::vLog: return makeD65Gamut(kVGamut);
    case CameraProfile::sLog3Cine: return makeD65Gamut(kSGamut3Cine);
    case CameraProfile::sLog3:
    case CameraProfile::sLog2: return makeD65Gamut(kSGamut3);
    case CameraProfile::appleLog: return makeD65Gamut(kBT2020);
    case CameraProfile::appleLog2: return makeD65Gamut(kAppleWideGamut);
    case CameraProfile::fLog:
    case CameraProfile::fLog2: return makeD65Gamut(kBT2020);
    case CameraProfile::fLog2C: return makeD65Gamut(kFGamutC);
    case CameraProfile::nLog: return makeD65Gamut(kBT2020);
    case CameraProfile::logC3: return makeD65Gamut(kArriWideGamut3);
    case CameraProfile::logC4: return makeD65Gamut(kArriWideGamut4);
    case CameraProfile::redLog3G10: return makeD65Gamut(kRedWideGamut);
    case CameraProfile::blackmagicGen5: return makeBlackmagicGamut();
    case CameraProfile::davinciIntermediate: return makeD65Gamut(kDaVinciWideGamut);
    case CameraProfile::canonLog2:
    case CameraProfile::canonLog3: return makeD65Gamut(kCinemaGamut);
    case CameraProfile::canonLog2BT2020:
    case CameraProfile::canonLog3BT2020: return makeD65Gamut(kBT2020);
    case CameraProfile::canonLog2BT709:
    case CameraProfile::canonLog3BT709: return identityGamut();
    case CameraProfile::dLog: return makeD65Gamut(kDGamut);
    }
    return identityGamut();
}

}  // namespace

CameraGamut::Vector CameraGamut::apply(const Matrix& m, const Vector& v) {
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

CameraGamut::Matrix CameraGamut::multiply(const Matrix& a, const Matrix& b) {
    Matrix r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    return r;
}

CameraGamut::Matrix CameraGamut::invert(const Matrix& m) {
    // Adjugate over determinant; every matrix here is well conditioned.
    const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    const double s = 1.0 / det;
    return {{{c00 * s, (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * s, (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * s},
             {c01 * s, (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * s, (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * s},
             {c02 * s, (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * s, (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * s}}};
}

CameraGamut::Matrix CameraGamut::primariesToXyz(const std::array<std::array<double, 2>, 3>& primaries,
                                                const std::array<double, 2>& white) {
    Matrix p{};
    for (int i = 0; i < 3; ++i) {
        const auto column = whiteXyz(primaries[i]);
        for (int row = 0; row < 3; ++row) p[row][i] = column[row];
    }
    const Vector scale = apply(invert(p), whiteXyz(white));
    for (int row = 0; row < 3; ++row)
        for (int i = 0; i < 3; ++i) p[row][i] *= scale[i];
    return p;
}

const CameraGamut& gamutMatrix(CameraProfile profile) {
    static const auto all = [] {
        std::array<CameraGamut, kCameraProfileCount> result{};
        for (auto p : allCameraProfiles()) result[indexOf(p)] = buildGamut(p);
        return result;
    }();
    return all.at(indexOf(profile));
}

}  // namespace kelmo
