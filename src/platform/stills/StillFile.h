#pragma once
// Reading still pictures (JPEG, PNG, TIFF, HEIF/HEIC, WebP) by URL or from memory:
// the header facts without decoding, and the upright picture at full size or fitted
// to a long edge. The format is told by the file's content, never by its name.
//
//   StillFile file = StillFile::open(url);            // header only; throws Problem
//   file.info().orientedWidth();                       // upright full size
//   StillPixels picture = file.decode(1800);           // upright, long edge <= 1800
//   StillPixels linear = toWorkingSpace(picture);      // see WorkingSpace.h
//   pixel::Image preview = file.image(1800);           // working space, half floats
//   pixel::Image full = file.deferredImage();          // decoded when first drawn
#include "platform/core/Url.h"
#include "platform/dispatch/Cancellation.h"
#include "platform/pixel/Image.h"
#include "platform/stills/StillInfo.h"
#include "platform/stills/StillInput.h"
#include "platform/stills/StillPixels.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kelmo {

// "Couldn’t open <name>. Check the file and your computer’s camera or codec support."
std::string stillOpenMessage(const std::string& fileName);

// A picture being decoded while it is drawn. A broken file cannot say so through
// the picture (its missing rows draw as whatever they hold): `finish` waits for the
// decode to end and throws Problem with the open message when it failed. A drawer
// that goes down the picture once calls `release(rows, ahead)` as it goes: it will
// not draw the top `rows` rows again, and the decode is to stay at most `ahead` rows
// past them, so that only a window of the picture is held at a time where the file
// decodes row by row (RowArrival::release). Released rows draw as transparent black;
// a drawer that stops early releases every row, so that the decode runs to its end.
struct StillStream {
    pixel::Image image;
    std::function<void()> finish;
    std::function<void(int rows, int ahead)> release;
};

class StillFile {
public:
    // Opens the file through the safe local file check (regular files only, no link
    // as the last component, never blocking on a FIFO) and reads its header. Throws
    // Problem with stillOpenMessage(the URL's last path component) for a refused URL,
    // an unreadable or unknown file, or a picture beyond 65,535 pixels a side or
    // 256,000,000 pixels.
    static StillFile open(const Url& url);
    // The same for a picture held in memory (an embedded preview); none when the
    // bytes are not a readable picture.
    static std::optional<StillFile> fromBytes(std::vector<std::uint8_t> bytes);

    const StillInfo& info() const { return info_; }

    // The upright picture (orientation applied) with its profile. maxPixelSize 0 or
    // less asks for the full size; otherwise the longer side is at most that many
    // pixels (each side rounded down, never enlarged). JPEGs are decoded straight at
    // a reduced scale when that is enough. Blocks; throws Problem with the open
    // message when the pixels turn out broken (a truncated file, say).
    StillPixels decode(int maxPixelSize = 0) const;

    // The upright picture as a working-space image at `longEdge` pixels on the longer
    // side (each side rounded down, never enlarged; 0 or less: the full size). It is
    // decoded now (a JPEG straight at a reduced scale when that still covers the
    // size), fitted in linear light and rendered into half floats, so drawing it
    // never touches the file again. Blocks; throws Problem with the open message
    // when the pixels turn out broken or too large for memory, and Cancelled when
    // `cancel` is cancelled before the picture is rendered.
    pixel::Image image(double longEdge, const CancellationToken& cancel = CancellationToken::none()) const;

    // The upright full-size picture, read only when first drawn and kept decoded for
    // as long as the picture lives (sRGB code values as they are, colour-managed
    // pictures in half floats). A file whose pixels turn out broken then draws as
    // transparent. Its colour space is sRGB for sRGB code values, the working space
    // otherwise.
    pixel::Image deferredImage() const;

    // The upright full-size picture decoded from now on, on a thread of its own, for a
    // writer that goes through it from the top: drawing waits for the rows it reads,
    // which arrive as they are decoded for a file that needs no turning and no colour
    // management (else all at once when decoded). See StillStream.
    StillStream stream() const;

private:
    StillFile(StillInput input, StillInfo info, std::string fileName);

    StillInput input_;
    StillInfo info_;
    std::string fileName_;
};

// Shorthands for one-off reads; each throws Problem with the open message.
StillInfo readStillInfo(const Url& url);
StillPixels decodeStill(const Url& url, int maxPixelSize = 0);
// A picture whose long edge is at most maxPixelSize (0 or less: the full size),
// orientation applied, always decoded from the picture itself.
StillPixels thumbnail(const Url& url, int maxPixelSize);
// The same for a picture in memory; none for unreadable bytes or a maxPixelSize of 0
// or less.
std::optional<StillPixels> thumbnail(std::span<const std::uint8_t> bytes, int maxPixelSize);

}  // namespace kelmo
