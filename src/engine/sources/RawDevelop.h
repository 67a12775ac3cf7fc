#pragma once
// RAW files developed with LibRaw: `developRaw` turns a RAW file into a 16-bit picture
// with LibRaw's demosaicing, the camera's white balance and the sRGB tone curve;
// `rawThumbnail` decodes the preview the camera embedded in the file. Both open a
// file only through the RAW probe: a safe local file URL of a RAW kind naming a
// regular file whose sensor size is within the limits below.
//
// Every call owns its LibRaw handle, so any number may run at once on different
// threads. All calls block; run them off the main thread.
#include "platform/core/Problem.h"
#include "platform/core/Url.h"
#include "platform/dispatch/Cancellation.h"
#include "platform/pixel/Bitmap.h"
#include "platform/raw/RawBitmap.h"
#include "platform/raw/RawSession.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kelmo {

// The largest sensor accepted: 65,535 pixels a side, 256,000,000 pixels in all.
inline constexpr int maxRawSide = 65'535;
inline constexpr std::uint64_t maxRawPixels = 256'000'000;
// The largest embedded preview taken from a file, in bytes.
inline constexpr std::size_t maxRawPreviewBytes = 32'000'000;

struct RawDevelopment {
    // The developed picture, oriented as the file says, 16-bit RGBA with values
    // encoded by the sRGB tone curve in the sRGB colour space. At a positive long
    // edge it may be a half-size development and is not yet fitted to the long edge:
    // the caller fits it (and renders it to its working format).
    RawBitmap16 bitmap;
    // The full-scale display size: the picture's size times `reductionFactor`.
    double width = 0;
    double height = 0;
    // 1 for a full-size development, 2 when LibRaw's half-size mode was used.
    int reductionFactor = 1;
    RawFileFacts facts;
};

// Why a development did not give a picture.
enum class RawFailure {
    unsafeLocation,  // the URL failed the safe local file check
    notRawKind,      // the extension is not one of the RAW kinds
    unopenable,      // not a regular file, or LibRaw could not open it
    tooLarge,        // the sensor size is 0 or beyond the limits
    empty,           // the file opened but holds no pixel data
    undecodable,     // unpacking, processing or the processed picture failed
};

struct RawDevelopResult {
    std::optional<RawDevelopment> development;
    RawFailure failure = RawFailure::undecodable;  // meaningful without a development
};

// Develops the RAW file at `url`. `longEdge` 0 asks for the full size (AHD
// demosaicing); a positive value for a preview whose long side will be at most that
// many pixels (linear demosaicing, half size where the sensor allows it). Throws
// Cancelled when `cancel` is cancelled while it runs. `working`, when given, is
// called whenever LibRaw reports progress.
RawDevelopResult tryDevelopRaw(const Url& url, double longEdge,
                               const CancellationToken& cancel = CancellationToken::none(),
                               const std::function<void()>& working = {});

// A preview development fitted in the same pass that reads LibRaw's result (see
// fittedHalfFloat): half-float RGBA in extended linear sRGB, alpha 1, its longer
// side at most the requested long edge, from LibRaw's linear output (no tone curve
// to apply and decode again).
struct RawPreview {
    pixel::Bitmap bitmap;
    // The full-scale display size, as for RawDevelopment.
    double width = 0;
    double height = 0;
    int reductionFactor = 1;
    RawFileFacts facts;
};

struct RawPreviewResult {
    std::optional<RawPreview> preview;
    RawFailure failure = RawFailure::undecodable;  // meaningful without a preview
};

// tryDevelopRaw at a positive `longEdge`, fitted to it: the same development and
// the picture that fitting and rasterising its bitmap gives, up to rounding.
RawPreviewResult tryDevelopRawPreview(const Url& url, double longEdge,
                                      const CancellationToken& cancel = CancellationToken::none(),
                                      const std::function<void()>& working = {});

// tryDevelopRaw that reports every failure as the one sentence of
// rawDevelopMessage.
RawDevelopment developRaw(const Url& url, double longEdge, const CancellationToken& cancel = CancellationToken::none());

// The RAW branch of source loading, where LibRaw is the only RAW decoder: the
// messages are those loading gives, namely the open message (rawOpenMessage) for an
// unsafe URL, a sensor beyond the size limits and any failure of an "rw2" file, and
// LibRaw's own sentence (rawDevelopMessage) for every other failure.
RawDevelopment developRawForSource(const Url& url, double longEdge,
                                   const CancellationToken& cancel = CancellationToken::none(),
                                   const std::function<void()>& working = {});

// developRawForSource for a preview, through tryDevelopRawPreview; a fitted
// picture that comes out empty fails as a development does.
RawPreview developRawPreviewForSource(const Url& url, double longEdge,
                                      const CancellationToken& cancel = CancellationToken::none(),
                                      const std::function<void()>& working = {});

// "Couldn’t develop <name>. Check your camera’s RAW mode or convert a copy to DNG or
// 16-bit TIFF."
std::string rawDevelopMessage(const Url& url);
// "Couldn’t open <name>. Check the file and your computer’s camera or codec support."
std::string rawOpenMessage(const Url& url);

// The camera's embedded JPEG preview, decoded so that its longer side is at most
// `maxPixelSize` and with its orientation applied; none when `maxPixelSize` is not
// positive (the file is not opened), when the file fails the probe, embeds no JPEG
// preview of 1 to 32,000,000 bytes or it does not decode, or when `cancel` is
// cancelled.
std::optional<RawBitmap8> rawThumbnail(const Url& url, int maxPixelSize,
                                       const CancellationToken& cancel = CancellationToken::none());

// The rules, exposed for their tests.
namespace raw_rules {

// A sensor is accepted when each side is 1 to 65,535 pixels and the whole is at most
// 256,000,000 pixels.
bool sensorSizeAccepted(int rawWidth, int rawHeight);

// Half size is used for a positive long edge L only on a regular Bayer sensor (3
// colours, filter pattern code at least 1001) with an even image width and height,
// when 2 × L is at most the image width or at most the image height.
bool halfSizeApplies(int colors, unsigned filters, int width, int height, double longEdge);

// The border cut from every side of a developed "rw2" picture of `width` × `height`
// pixels at the given reduction factor: 4 ÷ factor when the full-scale size is
// 6,008 × 4,008 in either orientation, else 0. Other kinds keep their border.
int rw2Border(std::string_view lowercaseExtension, int width, int height, int reductionFactor);

// The user white-balance multipliers taken from the camera's: the camera's own when
// red, green and blue are positive finite numbers, each unusable one (as a rule the
// second green) replaced by green; none (LibRaw's default balance) otherwise.
std::optional<std::array<float, 4>> userMultipliers(const std::array<float, 4>& camera);

}  // namespace raw_rules

}  // namespace kelmo
