#pragma once
// The bridge to LibRaw (its thread-safe build): one session owns one LibRaw handle for
// one operation, on the calling thread, and releases it and every image it made on
// every path. Files are handed to LibRaw only as descriptors of regular files that
// were opened without following a final link and without blocking.
//
// This layer only runs LibRaw's steps and reports what it answers; what to ask of it
// (limits, white balance, when to halve the size) is decided by the caller.
#include "platform/dispatch/Cancellation.h"
#include "platform/raw/RawBitmap.h"
#include "platform/stills/StillInfo.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelmo {

// What LibRaw knows about an opened file.
struct RawFileFacts {
    int rawWidth = 0;   // the sensor data as stored
    int rawHeight = 0;
    int width = 0;      // the picture LibRaw develops, before orientation
    int height = 0;
    int flip = 0;       // orientation code (see orientedByFlip)
    int colors = 0;     // colour count of the sensor (3 for RGB Bayer)
    unsigned filters = 0;  // colour filter pattern code (0 none, 9 X-Trans, >= 1001 Bayer)
    bool isDng = false;
    std::string make;
    std::string model;
    std::string software;
    float iso = 0;          // ISO speed
    float shutter = 0;      // exposure time, seconds
    float aperture = 0;     // f-number
    float focalLength = 0;  // millimetres
    std::int64_t timestamp = 0;  // capture time, seconds since 1970 (0 unknown)
    std::string lens;
    std::string lensMake;
    float minFocal = 0;
    float maxFocal = 0;
    float maxApertureAtMinFocal = 0;
    float maxApertureAtMaxFocal = 0;
    std::array<float, 4> cameraMultipliers{};  // as-shot white balance (R, G, B, G2)
    // The capture dates as the file's metadata holds them: DateTime of the first
    // directory and the six EXIF dates, read while LibRaw parses the file (CR3 boxes
    // included), so they are known even when the file then fails to open.
    StillDates dates;

    bool operator==(const RawFileFacts&) const = default;
};

// The preview a camera embedded in its RAW file, as LibRaw hands it out.
struct RawEmbeddedPreview {
    enum class Kind { jpeg, bitmap };
    Kind kind = Kind::jpeg;
    int width = 0;    // bitmap only (a JPEG carries its own size)
    int height = 0;
    int colors = 0;
    int bits = 0;
    std::vector<std::uint8_t> bytes;
};

enum class RawStep { ok, failed, cancelled };

// LibRaw's processed picture read where it lies: four 16-bit samples a pixel (red,
// green, blue in the output colour space, linear light with 65,535 as white, and a
// fourth that means nothing), rows of exactly width × 4 samples, before orientation:
// `flip` is the orientation code (see orientedByFlip) that turns it upright.
struct RawLinearPicture {
    const std::uint16_t* samples = nullptr;
    int width = 0;
    int height = 0;
    int flip = 0;

    int orientedWidth() const { return (flip & 4) ? height : width; }
    int orientedHeight() const { return (flip & 4) ? width : height; }
};

class RawSession {
public:
    // A fresh handle. The token is polled through LibRaw's progress callback: once it
    // is cancelled, the running step stops and answers `cancelled`. `working`, when
    // given, is called from that callback too: LibRaw is still making progress.
    explicit RawSession(CancellationToken cancel = CancellationToken::none(), std::function<void()> working = {});
    ~RawSession();
    RawSession(const RawSession&) = delete;
    RawSession& operator=(const RawSession&) = delete;

    // False when LibRaw gave no handle; every step then fails.
    bool hasHandle() const;

    // Opens `path` read-only, non-blocking, without following a link in its last
    // component and closed on exec; hands it to LibRaw only when it is a regular file.
    RawStep open(const std::string& path);
    // Valid after a successful open; the dates also after a failed one.
    RawFileFacts facts() const;

    RawStep unpack();
    // After unpack: whether any sensor sample holds a value. A file whose pixel data is
    // missing (a metadata-only DNG, a pruned copy) unpacks without an error into all
    // zeros; it has no picture to show. True when the samples cannot be inspected.
    bool hasSensorData() const;

    // Settings for processing, written to LibRaw's parameter block.
    void setUserMultiplier(int index, float value);
    void setGamma(float power, float toeSlope);
    void setDemosaic(int quality);  // 0 linear, 1 VNG, 2 PPG, 3 AHD
    void setOutputBits(int bits);
    void setNoAutoBright(bool on);
    // Switches on LibRaw's half-size mode (a quarter of the pixels, no demosaicing).
    // Written directly into the parameter block, and only when the library at run time
    // is the version this bridge was built against and every setting made above reads
    // back unchanged from the block; answers whether it was switched on.
    bool enableHalfSize();

    RawStep process();

    // The processed picture, oriented as LibRaw reports it, as 16-bit RGBA (alpha
    // 65,535), allocated once at width × height × 8 bytes. Fails unless LibRaw's
    // output is non-empty 3-colour 16-bit of at most `maxPixels` pixels.
    RawStep makeBitmap(RawBitmap16& out, std::uint64_t maxPixels);
    // The processed picture in place and linear, without the tone curve, the copy or
    // the orientation that makeBitmap applies; valid while the session lives. None
    // unless LibRaw's output is non-empty 3-colour 16-bit of at most `maxPixels`
    // pixels.
    std::optional<RawLinearPicture> linearPicture(std::uint64_t maxPixels) const;

    RawStep unpackThumbnail();
    // The embedded preview after unpackThumbnail: a JPEG stream or an 8/16-bit bitmap
    // of 1 or 3 colours, of 1 to `maxBytes` bytes; none otherwise.
    std::optional<RawEmbeddedPreview> makeThumbnail(std::size_t maxBytes);

    bool cancelled() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace kelmo
