#include "platform/stills/JpegHeader.h"

#include "platform/stills/StillDecoder.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace kelmo {

namespace {

// libjpeg's limits on what its header read accepts.
constexpr long kMaxDimension = 65'500;
constexpr unsigned kMaxComponents = 10;
constexpr unsigned kMaxComponentsInScan = 4;
constexpr unsigned kMaxSamplingFactor = 4;
constexpr unsigned kQuantTables = 4;
constexpr unsigned kHuffmanTables = 4;
constexpr unsigned kArithmeticTables = 16;
constexpr unsigned kQuantEntries = 64;

constexpr std::size_t kChunk = 4096;

// Markers by their second byte.
enum : unsigned {
    kSOF0 = 0xC0, kSOF1 = 0xC1, kSOF2 = 0xC2, kDHT = 0xC4, kSOF9 = 0xC9, kSOF10 = 0xCA, kDAC = 0xCC,
    kRST0 = 0xD0, kRST7 = 0xD7, kSOI = 0xD8, kEOI = 0xD9, kSOS = 0xDA, kDQT = 0xDB, kDNL = 0xDC,
    kDRI = 0xDD, kAPP0 = 0xE0, kAPP15 = 0xEF, kCOM = 0xFE, kTEM = 0x01,
};

const std::uint8_t kFakeEnd[2] = {0xFF, kEOI};

// The input's bytes in order, as libjpeg's source hands them to its marker reader:
// the head already in memory, then chunks read where the walk is, skipped spans
// never read, and past the end an end-of-image marker again and again, so a file cut
// short ends the walk the way it ends libjpeg's.
class ByteStream {
public:
    explicit ByteStream(const StillInput& input) : input_(input) {
        const std::span<const std::uint8_t> head = input.head();
        at_ = head.data();
        end_ = head.data() + head.size();
        next_ = head.size();
    }

    unsigned byte() {
        if (at_ == end_) fill();
        return *at_++;
    }

    long twoBytes() {
        const unsigned high = byte();
        return long(high << 8 | byte());
    }

    void skip(long count) {
        if (count <= 0) return;
        const auto wanted = static_cast<std::uint64_t>(count);
        const auto inWindow = static_cast<std::uint64_t>(end_ - at_);
        if (wanted <= inWindow) {
            at_ += wanted;
            return;
        }
        next_ += wanted - inWindow;
        at_ = end_;
    }

private:
    void fill() {
        const std::size_t got = next_ < input_.size() ? input_.readAt(next_, buffer_.data(), buffer_.size()) : 0;
        if (got == 0) {
            at_ = kFakeEnd;
            end_ = kFakeEnd + 2;
            return;
        }
        next_ += got;
        at_ = buffer_.data();
        end_ = at_ + got;
    }

    const StillInput& input_;
    const std::uint8_t* at_ = nullptr;
    const std::uint8_t* end_ = nullptr;
    std::uint64_t next_ = 0;  // where the input is read after the window
    std::array<std::uint8_t, kChunk> buffer_;
};

// The next marker: bytes that are not 0xFF are passed over (libjpeg warns and goes
// on), fill bytes too, and a stuffed zero is no marker.
unsigned nextMarker(ByteStream& in) {
    for (;;) {
        unsigned c = in.byte();
        while (c != 0xFF) c = in.byte();
        do c = in.byte();
        while (c == 0xFF);
        if (c != 0) return c;
    }
}

struct Frame {
    bool seen = false;
    unsigned precision = 0;
    long height = 0;
    long width = 0;
    unsigned components = 0;
    std::array<unsigned, 256> ids{};
    std::array<unsigned, 256> horizontal{};
    std::array<unsigned, 256> vertical{};
};

bool readFrame(ByteStream& in, Frame& frame) {
    long length = in.twoBytes();
    const unsigned precision = in.byte();
    const long height = in.twoBytes();
    const long width = in.twoBytes();
    const unsigned components = in.byte();
    length -= 8;
    if (frame.seen || height <= 0 || width <= 0 || components == 0 || length != long(components) * 3) return false;
    frame = {true, precision, height, width, components, {}, {}, {}};
    for (unsigned c = 0; c < components; ++c) {
        frame.ids[c] = in.byte();
        const unsigned sampling = in.byte();
        frame.horizontal[c] = sampling >> 4 & 15;
        frame.vertical[c] = sampling & 15;
        in.byte();  // the quantisation table, checked only when decoding starts
    }
    return true;
}

bool readQuantTables(ByteStream& in) {
    long length = in.twoBytes() - 2;
    while (length > 0) {
        // Each table holds all 64 entries, of one byte or (any other precision) two.
        const unsigned n = in.byte();
        if ((n & 0x0F) >= kQuantTables) return false;
        const bool wide = (n >> 4) != 0;
        in.skip(wide ? 2 * kQuantEntries : kQuantEntries);
        length -= 1 + (wide ? 2 * kQuantEntries : kQuantEntries);
    }
    return length == 0;
}

bool readHuffmanTables(ByteStream& in) {
    long length = in.twoBytes() - 2;
    while (length > 16) {
        const unsigned index = in.byte();
        long count = 0;
        for (int i = 0; i < 16; ++i) count += in.byte();
        length -= 1 + 16;
        if (count > 256 || count > length) return false;
        in.skip(count);
        length -= count;
        if ((index & 0x10 ? index - 0x10 : index) >= kHuffmanTables) return false;
    }
    return length == 0;
}

bool readArithmeticTables(ByteStream& in) {
    long length = in.twoBytes() - 2;
    while (length > 0) {
        const unsigned index = in.byte();
        const unsigned value = in.byte();
        length -= 2;
        if (index >= 2 * kArithmeticTables) return false;
        if (index < kArithmeticTables && (value & 0x0F) > (value >> 4)) return false;
    }
    return length == 0;
}

bool readRestartInterval(ByteStream& in) {
    if (in.twoBytes() != 4) return false;
    in.twoBytes();
    return true;
}

// The scan header, and the frame checks libjpeg makes when it reaches it.
bool readScan(ByteStream& in, const Frame& frame) {
    if (!frame.seen) return false;
    const long length = in.twoBytes();
    const unsigned n = in.byte();
    if (length != long(n) * 2 + 6 || n < 1 || n > kMaxComponentsInScan) return false;
    // Each scan component names one of the frame's first four, each at most once
    // (libjpeg's own rule: a component may not stand before a slot already filled).
    std::array<bool, kMaxComponentsInScan> filled{};
    for (unsigned i = 0; i < n; ++i) {
        const unsigned id = in.byte();
        in.byte();  // the entropy tables, checked only when decoding starts
        bool found = false;
        for (unsigned c = 0; c < frame.components && c < kMaxComponentsInScan; ++c)
            if (frame.ids[c] == id && !filled[c]) {
                found = true;
                break;
            }
        if (!found) return false;
        filled[i] = true;
    }
    // The spectral selection and approximation bytes follow, unchecked here.
    if (frame.width > kMaxDimension || frame.height > kMaxDimension || frame.precision != 8 ||
        frame.components > kMaxComponents)
        return false;
    for (unsigned c = 0; c < frame.components; ++c)
        if (frame.horizontal[c] < 1 || frame.horizontal[c] > kMaxSamplingFactor || frame.vertical[c] < 1 ||
            frame.vertical[c] > kMaxSamplingFactor)
            return false;
    return true;
}

}  // namespace

std::optional<StillSize> readJpegHeaderSize(const StillInput& input) {
    ByteStream in(input);
    if (in.byte() != 0xFF || in.byte() != kSOI) return std::nullopt;
    Frame frame;
    for (;;) {
        const unsigned marker = nextMarker(in);
        bool ok = true;
        switch (marker) {
            case kSOF0: case kSOF1: case kSOF2: case kSOF9: case kSOF10:
                ok = readFrame(in, frame);
                break;
            case kSOS:
                if (!readScan(in, frame) || !withinStillLimits(frame.width, frame.height)) return std::nullopt;
                return StillSize{StillFileType::jpeg, static_cast<int>(frame.width), static_cast<int>(frame.height)};
            case kDHT: ok = readHuffmanTables(in); break;
            case kDQT: ok = readQuantTables(in); break;
            case kDAC: ok = readArithmeticTables(in); break;
            case kDRI: ok = readRestartInterval(in); break;
            case kCOM: case kDNL:
                in.skip(in.twoBytes() - 2);
                break;
            case kTEM:
                break;
            default:
                if (marker >= kAPP0 && marker <= kAPP15) in.skip(in.twoBytes() - 2);
                else if (marker < kRST0 || marker > kRST7) ok = false;  // a second SOI, the end, the
                break;                                                 // unsupported frames, unknown kinds
        }
        if (!ok) return std::nullopt;
    }
}

}  // namespace kelmo
