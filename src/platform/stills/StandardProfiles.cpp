#include "platform/stills/StandardProfiles.h"

#include <lcms2.h>

#include <algorithm>

namespace kelmo {

namespace {

cmsToneCurve* buildCurve(TransferCurve curve) {
    switch (curve) {
        case TransferCurve::sRGB: {
            const cmsFloat64Number p[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
            return cmsBuildParametricToneCurve(nullptr, 4, p);
        }
        case TransferCurve::rec709: {
            const cmsFloat64Number p[5] = {1.0 / 0.45, 1.0 / 1.099, 0.099 / 1.099, 1.0 / 4.5, 0.081};
            return cmsBuildParametricToneCurve(nullptr, 4, p);
        }
        case TransferCurve::linear: return cmsBuildGamma(nullptr, 1.0);
        case TransferCurve::gamma22: return cmsBuildGamma(nullptr, 2.2);
        case TransferCurve::adobe: return cmsBuildGamma(nullptr, 563.0 / 256.0);
        case TransferCurve::gamma28: return cmsBuildGamma(nullptr, 2.8);
    }
    return nullptr;
}

}  // namespace

namespace {

// The profile's bytes (empty when lcms2 cannot write it); closes the profile.
std::vector<std::uint8_t> savedProfile(cmsHPROFILE profile) {
    if (!profile) return {};
    std::vector<std::uint8_t> bytes;
    cmsUInt32Number size = 0;
    if (cmsSaveProfileToMem(profile, nullptr, &size) && size > 0) {
        bytes.resize(size);
        if (!cmsSaveProfileToMem(profile, bytes.data(), &size)) bytes.clear();
    }
    cmsCloseProfile(profile);
    // lcms2 stamps the header with the time of writing; a fixed date keeps the bytes of
    // a profile, and of every file written with it, the same from one run to the next.
    if (bytes.size() >= 128) {
        constexpr std::uint16_t kCreated[6] = {2026, 1, 1, 0, 0, 0};
        for (int i = 0; i < 6; ++i) {
            bytes[24 + 2 * i] = static_cast<std::uint8_t>(kCreated[i] >> 8);
            bytes[25 + 2 * i] = static_cast<std::uint8_t>(kCreated[i] & 0xff);
        }
        std::fill(bytes.begin() + 84, bytes.begin() + 100, std::uint8_t{0});  // no profile ID: it would cover the date
    }
    return bytes;
}

// The sRGB profile of IEC 61966-2.1 (its primaries, D65 white and piecewise curve),
// described by the name photo applications know it by, so that an exported file
// reads as plain sRGB rather than as an unnamed RGB space.
std::vector<std::uint8_t> sRGBProfile() {
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    if (!profile) return {};
    cmsMLU* description = cmsMLUalloc(nullptr, 1);
    const bool named = description && cmsMLUsetASCII(description, "en", "US", "sRGB IEC61966-2.1") &&
                       cmsWriteTag(profile, cmsSigProfileDescriptionTag, description);
    if (description) cmsMLUfree(description);
    if (!named) {
        cmsCloseProfile(profile);
        return {};
    }
    return savedProfile(profile);
}

}  // namespace

std::vector<std::uint8_t> makeRgbProfile(const pixel::Chromaticities& p, TransferCurve curve) {
    const cmsCIExyY white = {p.wx, p.wy, 1.0};
    const cmsCIExyYTRIPLE primaries = {{p.rx, p.ry, 1.0}, {p.gx, p.gy, 1.0}, {p.bx, p.by, 1.0}};
    cmsToneCurve* tone = buildCurve(curve);
    if (!tone) return {};
    cmsToneCurve* curves[3] = {tone, tone, tone};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(tone);
    return savedProfile(profile);
}

std::vector<std::uint8_t> standardProfile(StandardProfile profile) {
    switch (profile) {
        case StandardProfile::sRGB: return sRGBProfile();
        case StandardProfile::linearSRGB: return makeRgbProfile(pixel::Chromaticities::sRGB(), TransferCurve::linear);
        case StandardProfile::displayP3: return makeRgbProfile(pixel::Chromaticities::displayP3(), TransferCurve::sRGB);
        case StandardProfile::adobeRGB: return makeRgbProfile(pixel::Chromaticities::adobeRGB(), TransferCurve::adobe);
        case StandardProfile::rec2020: return makeRgbProfile(pixel::Chromaticities::rec2020(), TransferCurve::rec709);
    }
    return {};
}

}  // namespace kelmo
