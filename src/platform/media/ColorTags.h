#pragma once
// The colour description a video track or a decoded frame carries: primaries,
// transfer function, Y′CbCr matrix and code range, as tagged in the file. Each
// value also has the platform identifier that colour-tag comparisons elsewhere in
// the program use ("ITU_R_709_2", "P3_D65", "SMPTE_ST_2084_PQ", ...).
#include <optional>
#include <string>

namespace kelmo {

enum class ColorPrimaries {
    unspecified,
    bt709,       // Rec. 709 / sRGB
    bt470m,      // NTSC 1953
    bt470bg,     // EBU 3213 / PAL
    smpte170m,   // SMPTE C (also 240M)
    film,
    bt2020,
    xyz,         // SMPTE ST 428-1
    dciP3,       // SMPTE RP 431-2 (DCI white)
    displayP3,   // SMPTE EG 432-1 (P3 with D65 white)
    jedecP22,    // EBU 3213-E
};

enum class ColorTransfer {
    unspecified,
    bt709,       // Rec. 709, 601 and 2020 share this curve
    gamma22,
    gamma28,
    smpte240m,
    linear,
    srgb,        // IEC 61966-2-1
    bt2020_10,
    bt2020_12,
    pq,          // SMPTE ST 2084
    st428,
    hlg,         // ARIB STD-B67 / ITU-R BT.2100 HLG
    other,       // tagged, but with a curve this reader does not decode (log, ...)
};

enum class ColorMatrix {
    unspecified,
    rgb,         // the planes hold G, B, R
    bt709,
    fcc,
    bt601,       // BT.470BG and SMPTE 170M
    smpte240m,
    ycgco,
    bt2020,      // non-constant luminance
    bt2020c,     // constant luminance
};

enum class ColorRange { unspecified, limited, full };

struct ColorTags {
    ColorPrimaries primaries = ColorPrimaries::unspecified;
    ColorTransfer transfer = ColorTransfer::unspecified;
    ColorMatrix matrix = ColorMatrix::unspecified;
    ColorRange range = ColorRange::unspecified;

    bool operator==(const ColorTags&) const = default;

    // The platform identifiers, none for an unspecified value or one without a
    // platform name.
    std::optional<std::string> primariesIdentifier() const;
    std::optional<std::string> transferIdentifier() const;
    std::optional<std::string> matrixIdentifier() const;

    // True for the HDR transfer functions (PQ and HLG).
    bool isHDR() const { return transfer == ColorTransfer::pq || transfer == ColorTransfer::hlg; }

    // What the picture is decoded as: unspecified values take the usual defaults
    // (the BT.601 matrix for standard-definition pictures below 720 lines and
    // 1,280 columns, BT.709 above; Rec. 709 primaries and transfer; limited range).
    ColorTags resolved(int width, int height) const;
};

// Platform identifiers of the transfer functions the camera detection compares.
inline constexpr const char* kTransferIdentifierPQ = "SMPTE_ST_2084_PQ";
inline constexpr const char* kTransferIdentifierHLG = "ITU_R_2100_HLG";

}  // namespace kelmo
