#pragma once
// Internal to the media layer: the per-pixel part of frame conversion. Rows of
// code values (three planar float rows, already upsampled to full width) go
// through an affine 3×3 to non-linear R′G′B′, the transfer curve (a table with
// linear interpolation, exact outside its domain) and the primaries matrix, and
// come out as interleaved linear RGBA.
#include "platform/media/ColorTags.h"

#include <vector>

namespace kelmo::media {

class TransferTable {
public:
    static constexpr float kLow = -0.5f;
    static constexpr float kHigh = 1.5f;
    static constexpr int kSegments = 8192;
    static constexpr float kScale = kSegments / (kHigh - kLow);

    // Built once per transfer, shared by every conversion.
    static const TransferTable& forTransfer(ColorTransfer transfer);

    bool isIdentity() const { return identity_; }
    // Pairs of (value, slope to the next entry), so one 8-byte load fetches both.
    const float* pairs() const { return pairs_.data(); }
    float exact(float code) const;
    float lookup(float code) const;

private:
    explicit TransferTable(ColorTransfer transfer);
    ColorTransfer transfer_;
    bool identity_;
    std::vector<float> pairs_;
};

struct PixelKernel {
    float matrix[9];   // code values (minus offset) to R′G′B′
    float offset[3];
    const TransferTable* transfer = nullptr;
    bool convertPrimaries = false;
    float primaries[9];
    float alphaScale = 1;  // alpha code value to 0..1
};

// count pixels from a, b, c (and alpha, when not null) into out (4 floats each).
// Streaming stores bypass the cache for large outputs; `out` must then be 32-byte
// aligned.
void convertPixels(const PixelKernel& kernel, const float* a, const float* b, const float* c, const float* alpha,
                   int count, float* out, bool streaming);
// The planar fast path, one output row: luma samples (8-bit, or 16-bit words when
// `wide`) at full width, Cb and Cr as floats at chroma resolution, either half
// width with left-sited samples (4:2:0 and 4:2:2) or full width. Returns false when
// the processor lacks the vector instructions it needs; the caller then takes the
// general path.
bool convertPlanarRow(const PixelKernel& kernel, const void* luma, bool wide, const float* cb, const float* cr,
                      int chromaWidth, bool halfChroma, int width, float* out, bool streaming);
// out[i] = row0[i] + weight1 · (row1[i] − row0[i]), from 8-bit or 16-bit samples;
// row1 is not read when weight1 is 0.
void blendRows(const void* row0, const void* row1, bool wide, float weight1, int count, float* out);

// Orders the streaming stores of this thread before later reads elsewhere.
void finishStreaming();

}  // namespace kelmo::media
