/*
 * Translates a picture's colour tags into platform identifiers and fills in the gaps before
 * decoding. The three identifier methods are plain lookups on one field each, and an empty result
 * means there is no name to compare. They read the tags as they stand, so on an untouched set
 * unspecified fields give nothing, while the set returned by resolved has its defaults in place.
 */
#include "platform/media/ColorTags.h"

namespace kelmo {

std::optional<std::string> ColorTags::primariesIdentifier() const {
    switch (primaries) {
        case ColorPrimaries::bt709: return "ITU_R_709_2";
        case ColorPrimaries::bt470bg: return "EBU_3213";
        case ColorPrimaries::smpte170m: return "SMPTE_C";
        case ColorPrimaries::bt2020: return "ITU_R_2020";
        case ColorPrimaries::dciP3: return "DCI_P3";
        case ColorPrimaries::displayP3: return "P3_D65";
        case ColorPrimaries::jedecP22: return "P22";
        default: return std::nullopt;
    }
}

std::optional<std::string> ColorTags::transferIdentifier() const {
    switch (transfer) {
        case ColorTransfer::bt709: return "ITU_R_709_2";
        case ColorTransfer::smpte240m: return "SMPTE_240M_1995";
        // Both gamma curves share one identifier, so the exponent cannot be recovered from the
        // string alone.
        case ColorTransfer::gamma22:
        case ColorTransfer::gamma28: return "UseGamma";
        case ColorTransfer::linear: return "Linear";
        case ColorTransfer::srgb: return "IEC_sRGB";
        case ColorTransfer::bt2020_10:
        case ColorTransfer::bt2020_12: return "ITU_R_2020";
        case ColorTransfer::pq: return kTransferIdentifierPQ;
        case ColorTransfer::st428: return "SMPTE_ST_428_1";
        case ColorTransfer::hlg: return kTransferIdentifierHLG;
        default: return std::nullopt;
    }
}

std::optional<std::string> ColorTags::matrixIdentifier() const {
    switch (matrix) {
        case ColorMatrix::bt709: return "ITU_R_709_2";
        case ColorMatrix::bt601: return "ITU_R_601_4";
        case ColorMatrix::smpte240m: return "SMPTE_240M_1995";
        case ColorMatrix::bt2020:
        case ColorMatrix::bt2020c: return "ITU_R_2020";
        default: return std::nullopt;
    }
}

ColorTags ColorTags::resolved(int width, int height) const {
    ColorTags out = *this;
    // Either dimension is enough for BT.709: 1280×544 gets it by its width, while 720×576 falls to
    // BT.601. An explicit matrix, RGB included, is kept.
    if (out.matrix == ColorMatrix::unspecified)
        out.matrix = (height >= 720 || width >= 1280) ? ColorMatrix::bt709 : ColorMatrix::bt601;
    if (out.primaries == ColorPrimaries::unspecified) out.primaries = ColorPrimaries::bt709;
    // A tagged curve that has no decoder falls back just like a missing one.
    if (out.transfer == ColorTransfer::unspecified || out.transfer == ColorTransfer::other)
        out.transfer = ColorTransfer::bt709;
    if (out.range == ColorRange::unspecified) out.range = ColorRange::limited;
    return out;
}

}  // namespace kelmo
