/*
 * Turns plain descriptions of a picture into encoded files. PNG, JPEG and WebP come back as bytes,
 * for writeBytes to store or for a test to alter first, while TIFF and HEIC go straight to a path.
 * A block from exifBlock fits the exif field of both the PNG and the JPEG description, and
 * photoLikeRgb gives samples that the RGB helpers take as they are. The encoders index the sample
 * vectors without checking their length, so the caller must supply every sample of width × height.
 * The two claiming builders instead make headers that promise far more pixels than the data holds.
 */
#pragma once
// Picture files made by the tests and benchmarks: PNG, TIFF, JPEG, WebP and HEIC
// written with the real libraries, EXIF blocks and lying headers built byte by byte,
// and a photograph-like picture to encode.
//
// Header-only so that the benchmarks, which do not link the test-support library,
// can use it too.
#include <libheif/heif.h>
#include <png.h>
#include <tiffio.h>
#include <webp/encode.h>

#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelmo::test {

// Replaces a file already at the path; the stream closes on return, so the file can be read back
// at once.
inline void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Stream buffer iterators take every byte as it is, whitespace included; a file that cannot be
// opened gives an empty vector.
inline std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A photograph-like 8-bit RGB picture: smooth light with fine noise of up to
// `noise` codes, so that an entropy coder has real work to do.
inline std::vector<std::uint8_t> photoLikeRgb(int width, int height, unsigned seed, int noise = 12) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    // The same seed repeats the same picture within one standard library, but the distribution's
    // algorithm is left to the library, so do not compare with codes recorded elsewhere.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> grain(-noise, noise);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Both run from 0 to just under 1, so the light has the same shape at any picture
            // size.
            const double u = x / double(width), v = y / double(height);
            const double base[3] = {150 + 80 * std::sin(6 * u + 2 * v), 120 + 90 * std::cos(4 * v - 3 * u),
                                    100 + 60 * std::sin(9 * u * v)};
            // Each channel draws its own grain. With the default noise the codes stay between
            // about 18 and 242; the clamp matters above 25, where red (at most 230 before the
            // grain) could pass 255 and no longer fit a byte.
            for (int c = 0; c < 3; ++c)
                rgb[(static_cast<std::size_t>(y) * width + x) * 3 + c] =
                    static_cast<std::uint8_t>(std::clamp(base[c] + grain(random), 0.0, 255.0));
        }
    return rgb;
}

// A TIFF-structured EXIF block (little-endian): IFD0 with the orientation and, when
// any date is given, an EXIF directory with DateTimeOriginal and OffsetTimeOriginal.
struct ExifSpec {
    // Written without a range check, so a test can also store a value outside EXIF's 1 to 8.
    std::optional<int> orientation;
    std::optional<std::string> dateTimeOriginal;
    std::optional<std::string> offsetTimeOriginal;
};

inline std::vector<std::uint8_t> exifBlock(const ExifSpec& spec) {
    // Byte order mark, the number 42 and the offset of the first directory, 8, which is just past
    // this header. The block starts at index 0 of the vector, so an index into it is also a TIFF
    // offset.
    std::vector<std::uint8_t> b = {'I', 'I', 42, 0, 8, 0, 0, 0};
    // Both put helpers overwrite bytes that exist already; the vector must have been grown first.
    const auto put16 = [&](std::size_t at, std::uint32_t v) {
        b[at] = static_cast<std::uint8_t>(v);
        b[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    const auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    // One directory entry before it is laid out: value is used only when data is empty.
    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t count;
        std::vector<std::uint8_t> data;  // more than 4 bytes go after the directory
        std::uint32_t value;
    };
    const auto ascii = [](std::uint16_t tag, const std::string& text) {
        std::vector<std::uint8_t> data(text.begin(), text.end());
        // The terminating zero belongs to the text and to its count: "+02:00" is stored as 7
        // bytes.
        data.push_back(0);
        return Entry{tag, 2, static_cast<std::uint32_t>(data.size()), data, 0};
    };
    const auto writeDirectory = [&](const std::vector<Entry>& entries) {
        const std::size_t start = b.size();
        // Two bytes of entry count, 12 for each entry and 4 for the offset of a next directory.
        // The new bytes are zero, and that last field stays so, which says that no directory
        // follows. Reserving the whole directory first lets long values be appended behind it.
        b.resize(start + 2 + entries.size() * 12 + 4);
        put16(start, static_cast<std::uint32_t>(entries.size()));
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const Entry& e = entries[i];
            const std::size_t at = start + 2 + i * 12;
            put16(at, e.tag);
            put16(at + 2, e.type);
            put32(at + 4, e.count);
            // An entry has only 4 bytes for its value, so longer data goes to the end of the block
            // and the entry holds its offset.
            if (e.data.size() > 4) {
                put32(at + 8, static_cast<std::uint32_t>(b.size()));
                b.insert(b.end(), e.data.begin(), e.data.end());
                // TIFF wants values to begin at even offsets, so 7 bytes of text are padded to 8;
                // the count still says 7.
                if (b.size() % 2) b.push_back(0);
            } else if (!e.data.empty()) {
                for (std::size_t k = 0; k < e.data.size(); ++k) b[at + 8 + k] = e.data[k];
            } else {
                // Little-endian order puts a 16-bit value such as the orientation in the first two
                // bytes of the field, where a reader looks for it.
                put32(at + 8, e.value);
            }
        }
        return start;
    };
    std::vector<Entry> first;
    // TIFF wants the entries of a directory in ascending tag order, so the orientation is added
    // before the directory pointer, and below the date before its offset.
    if (spec.orientation) first.push_back({0x0112, 3, 1, {}, static_cast<std::uint32_t>(*spec.orientation)});
    const bool dates = spec.dateTimeOriginal || spec.offsetTimeOriginal;
    if (dates) first.push_back({0x8769, 4, 1, {}, 0});  // the EXIF directory, patched below
    writeDirectory(first);
    if (dates) {
        std::vector<Entry> exif;
        if (spec.dateTimeOriginal) exif.push_back(ascii(0x9003, *spec.dateTimeOriginal));
        if (spec.offsetTimeOriginal) exif.push_back(ascii(0x9011, *spec.offsetTimeOriginal));
        // Where the pointer's entry begins: after the 8-byte header, the 2-byte count and the
        // orientation entry if there is one. With an orientation that is 22, so the offset goes to
        // byte 30 and holds 38, the end of the first directory; without one it goes to byte 18 and
        // holds 26.
        const std::size_t pointerEntry = 8 + 2 + (spec.orientation ? 12 : 0);
        // Must run before the second directory is written, while the end of the block is still the
        // place where that directory will start.
        put32(pointerEntry + 8, static_cast<std::uint32_t>(b.size()));
        writeDirectory(exif);
    }
    return b;
}

// Samples of a PNG to write: `channels` (1 grey, 2 grey+alpha, 3 RGB, 4 RGBA) per pixel.
struct PngSpec {
    // The depth is 8 or 16; the row buffer is sized in whole bytes per sample.
    int width = 1, height = 1, depth = 8, channels = 3;
    // One element per sample at either depth, interleaved, row by row from the top; at depth 8
    // only the low byte is stored.
    std::vector<std::uint16_t> samples;
    std::vector<std::uint8_t> icc;
    // The TIFF-structured block alone; PNG's EXIF chunk has no "Exif" prefix.
    std::vector<std::uint8_t> exif;
};

// An RGB PNG of 8-bit codes, stored at 8 bits or widened to 16 (each code × 257).
inline PngSpec rgbPng(int width, int height, const std::vector<std::uint8_t>& rgb, int depth) {
    PngSpec spec{.width = width, .height = height, .depth = depth, .channels = 3};
    // Multiplying by 257 repeats the code in both bytes: 128 becomes 0x8080 and 255 becomes 65535,
    // so black and white stay the ends of the range.
    for (std::uint8_t v : rgb) spec.samples.push_back(depth == 8 ? v : static_cast<std::uint16_t>(v * 257));
    return spec;
}

inline std::vector<std::uint8_t> pngBytes(const PngSpec& spec) {
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point, so it must be set before the calls
    // below; without it an error would end the program.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("png write");
    }
    // The callback has to be a plain function and cannot capture, so the output vector reaches it
    // through libpng's I/O pointer.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* o = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    // Indexed directly by the channel count, 1 to 4; the first slot is only a filler.
    const int types[] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGBA};
    png_set_IHDR(png, info, spec.width, spec.height, spec.depth, types[spec.channels], PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The profile and the EXIF block have to be set before png_write_info, which writes the chunks
    // that precede the pixels.
    if (!spec.icc.empty())
        png_set_iCCP(png, info, "profile", 0, spec.icc.data(), static_cast<png_uint_32>(spec.icc.size()));
    if (!spec.exif.empty())
        png_set_eXIf_1(png, info, static_cast<png_uint_32>(spec.exif.size()), const_cast<png_bytep>(spec.exif.data()));
    png_write_info(png, info);
    const std::size_t rowSamples = static_cast<std::size_t>(spec.width) * spec.channels;
    std::vector<std::uint8_t> row(rowSamples * (spec.depth / 8));
    for (int y = 0; y < spec.height; ++y) {
        for (std::size_t i = 0; i < rowSamples; ++i) {
            const std::uint16_t v = spec.samples[y * rowSamples + i];
            if (spec.depth == 16) {
                row[i * 2] = static_cast<std::uint8_t>(v >> 8);  // PNG is big-endian
                row[i * 2 + 1] = static_cast<std::uint8_t>(v);
            } else {
                row[i] = static_cast<std::uint8_t>(v);
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A TIFF to write; samples are given as raw bytes in native order, interleaved
// (contiguous) whatever the planar setting: the writer splits planes itself.
struct TiffSpec {
    // samplesPerPixel counts an extra sample too, so RGB with alpha is 4. The bits must be a
    // multiple of 8, since samples are copied as whole bytes.
    int width = 1, height = 1, bits = 8, samplesPerPixel = 3;
    std::uint16_t photometric = PHOTOMETRIC_RGB;
    std::uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    // Zero could not stand for none, because it is itself a valid kind of extra sample
    // (EXTRASAMPLE_UNSPECIFIED).
    std::uint16_t extraSample = 0xFFFF;  // EXTRASAMPLE_... for the last sample, or none
    bool planar = false;
    bool tiled = false;
    std::uint16_t compression = COMPRESSION_NONE;
    std::optional<int> orientation;
    std::optional<std::string> dateTime;
    std::vector<std::uint8_t> icc;
    // All 256 reds come first, then the greens, then the blues.
    std::vector<std::uint16_t> colourMap;  // 3 x 256 for palette pictures
    std::vector<std::uint8_t> bytes;
};

// An RGB TIFF of 8-bit codes, stored at 8 bits or widened to 16 (each code × 257).
inline TiffSpec rgbTiff(int width, int height, const std::vector<std::uint8_t>& rgb, int bits) {
    TiffSpec spec{.width = width, .height = height, .bits = bits, .samplesPerPixel = 3};
    for (std::uint8_t v : rgb) {
        if (bits == 8) {
            spec.bytes.push_back(v);
        } else {
            const std::uint16_t wide = static_cast<std::uint16_t>(v * 257);
            // The bytes are taken as they lie in memory, because libtiff expects samples in the
            // machine's own order and does any swapping itself.
            spec.bytes.insert(spec.bytes.end(), reinterpret_cast<const std::uint8_t*>(&wide),
                              reinterpret_cast<const std::uint8_t*>(&wide) + 2);
        }
    }
    return spec;
}

// Sets the tags first, since they decide how libtiff lays out the pixels, then writes tiles or
// rows. Throws when the file cannot be created.
inline void writeTiff(const std::string& path, const TiffSpec& s) {
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff) throw std::runtime_error("tiff open");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, s.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, s.height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, s.bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, s.samplesPerPixel);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, s.photometric);
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, s.sampleFormat);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, s.planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, s.compression);
    if (s.extraSample != 0xFFFF) {
        const std::uint16_t extra[1] = {s.extraSample};
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    if (s.orientation) TIFFSetField(tiff, TIFFTAG_ORIENTATION, *s.orientation);
    if (s.dateTime) TIFFSetField(tiff, TIFFTAG_DATETIME, s.dateTime->c_str());
    // TIFFSetField takes variable arguments, so nothing converts the count for it: the cast gives
    // it the type libtiff reads.
    if (!s.icc.empty()) TIFFSetField(tiff, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(s.icc.size()), s.icc.data());
    if (!s.colourMap.empty())
        TIFFSetField(tiff, TIFFTAG_COLORMAP, s.colourMap.data(), s.colourMap.data() + 256, s.colourMap.data() + 512);
    const std::size_t sampleBytes = static_cast<std::size_t>(s.bits) / 8;
    // Separate planes mean one pass per sample with buffers of one sample per pixel; interleaved
    // means a single pass with all samples together. An RGB picture thus takes 3 passes of 1, or 1
    // pass of 3.
    const int planes = s.planar ? s.samplesPerPixel : 1;
    const int perBuffer = s.planar ? 1 : s.samplesPerPixel;
    // One plane's pixels of the rectangle (x0, y0, w, h), row by row, at `stride` pixels.
    const auto gather = [&](int plane, int x0, int y0, int w, int h, int stride) {
        // Starts as zeros, which remain wherever a tile reaches past the picture: in one 20 pixels
        // wide, the second tile has 4 columns of pixels and 12 of zeros.
        std::vector<std::uint8_t> out(static_cast<std::size_t>(stride) * h * perBuffer * sampleBytes, 0);
        for (int y = 0; y < h && y0 + y < s.height; ++y)
            for (int x = 0; x < w && x0 + x < s.width; ++x)
                for (int k = 0; k < perBuffer; ++k) {
                    const int sample = s.planar ? plane : k;
                    // The source is always interleaved, so a plane picks its sample out of each
                    // pixel. With 8-bit RGB 4 pixels wide, plane 2 of the pixel at x 1, y 1 is
                    // byte (1 × 4 + 1) × 3 + 2 = 17.
                    const std::size_t from =
                        ((static_cast<std::size_t>(y0 + y) * s.width + (x0 + x)) * s.samplesPerPixel + sample) * sampleBytes;
                    const std::size_t to = ((static_cast<std::size_t>(y) * stride + x) * perBuffer + k) * sampleBytes;
                    std::memcpy(out.data() + to, s.bytes.data() + from, sampleBytes);
                }
        return out;
    };
    if (s.tiled) {
        // TIFF requires tile sides to be multiples of 16, so this is the smallest tile, and even a
        // small picture can have several.
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 16);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, 16);
        for (int plane = 0; plane < planes; ++plane)
            for (int y = 0; y < s.height; y += 16)
                for (int x = 0; x < s.width; x += 16) {
                    auto tile = gather(plane, x, y, 16, 16, 16);
                    TIFFWriteTile(tiff, tile.data(), x, y, 0, static_cast<std::uint16_t>(plane));
                }
    } else {
        // Three rows to a strip give even a small picture several strips, the last often shorter:
        // 8 rows become strips of 3, 3 and 2.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 3);
        // One plane is finished before the next begins, so its rows reach libtiff in order from
        // the top.
        for (int plane = 0; plane < planes; ++plane)
            for (int y = 0; y < s.height; ++y) {
                auto row = gather(plane, 0, y, s.width, 1, s.width);
                TIFFWriteScanline(tiff, row.data(), y, static_cast<std::uint16_t>(plane));
            }
    }
    // Closing writes out what is still buffered and the tag directory; the file is not complete
    // before that.
    TIFFClose(tiff);
}

// A baseline JPEG of 8-bit samples, RGB unless asked otherwise: grey, or CMYK (which
// libjpeg marks as Adobe's, that is inverted, CMYK). Optionally progressive, with an
// ICC profile, an EXIF block, or colour kept at full resolution.
struct JpegSpec {
    int width = 0, height = 0;
    // Interleaved rows from the top, with 1 sample per pixel for grey, 3 for RGB and 4 for CMYK.
    std::vector<std::uint8_t> samples;
    std::vector<std::uint8_t> icc;
    std::vector<std::uint8_t> exif;  // the TIFF-structured block, without "Exif\0\0"
    bool progressive = false;
    int quality = 92;
    J_COLOR_SPACE space = JCS_RGB;
    // No chroma subsampling, so that flat patches keep their colours exactly.
    bool fullChroma = false;
};

inline std::vector<std::uint8_t> jpegBytes(const JpegSpec& spec) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // libjpeg's standard handler prints a message and ends the process, so a description it
    // refuses, such as a width of 0, does not arrive as an exception.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Given a null buffer, libjpeg allocates one and enlarges it as needed; the pointer and the
    // size are final only after jpeg_finish_compress.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(spec.width);
    info.image_height = static_cast<JDIMENSION>(spec.height);
    const int components = spec.space == JCS_GRAYSCALE ? 1 : spec.space == JCS_CMYK ? 4 : 3;
    info.input_components = components;
    info.in_color_space = spec.space;
    // Reads the input colour space to choose the stored one, so that must be set already. It also
    // resets the compression settings, so quality, sampling and progression have to follow it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, spec.quality, TRUE);
    // By default libjpeg stores the chroma of RGB input at half the width and height; factors of 1
    // for every component turn that off.
    if (spec.fullChroma)
        for (int c = 0; c < components; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    if (spec.progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    // Extra markers may be written only between the start of compression and the first row.
    if (!spec.exif.empty()) {
        std::vector<std::uint8_t> marker = {'E', 'x', 'i', 'f', 0, 0};
        marker.insert(marker.end(), spec.exif.begin(), spec.exif.end());
        jpeg_write_marker(&info, JPEG_APP0 + 1, marker.data(), static_cast<unsigned>(marker.size()));
    }
    // Splits a profile too long for one marker over several, each with its number in the sequence.
    if (!spec.icc.empty()) jpeg_write_icc_profile(&info, spec.icc.data(), static_cast<unsigned>(spec.icc.size()));
    for (int y = 0; y < spec.height; ++y) {
        const std::size_t offset = static_cast<std::size_t>(y) * spec.width * components;
        JSAMPROW row = const_cast<JSAMPROW>(spec.samples.data() + offset);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // Copied before the buffer is released; destroying the compressor does not free it, as it
    // belongs to the caller.
    std::vector<std::uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

inline std::vector<std::uint8_t> jpegBytes(int width, int height, const std::vector<std::uint8_t>& samples,
                                           int quality = 92, J_COLOR_SPACE space = JCS_RGB) {
    return jpegBytes({.width = width, .height = height, .samples = samples, .quality = quality, .space = space});
}

// A JPEG whose frame header claims width x height: a small real JPEG, baseline or
// progressive, with its frame header's size fields rewritten (the data that follows
// is far too short for that size).
inline std::vector<std::uint8_t> jpegClaiming(int width, int height, bool progressive = false) {
    std::vector<std::uint8_t> bytes = jpegBytes({.width = 16,
                                                 .height = 16,
                                                 .samples = std::vector<std::uint8_t>(16 * 16 * 3, 128),
                                                 .progressive = progressive});
    // The marker that opens the frame header differs: SOF0 for baseline, SOF2 for progressive.
    const std::uint8_t frameMarker = progressive ? 0xC2 : 0xC0;
    // Starts past the two-byte start-of-image marker and stops while all the size fields are still
    // within the data.
    for (std::size_t i = 2; i + 8 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == frameMarker) {
            // After the marker come two bytes of length and one of precision, then height before
            // width, each in two bytes with the high one first. A height of 40000 is written as
            // 0x9C, 0x40; of a number above 65535 only the low 16 bits are kept.
            bytes[i + 5] = static_cast<std::uint8_t>(height >> 8);
            bytes[i + 6] = static_cast<std::uint8_t>(height);
            bytes[i + 7] = static_cast<std::uint8_t>(width >> 8);
            bytes[i + 8] = static_cast<std::uint8_t>(width);
            return bytes;
        }
    }
    throw std::runtime_error("no frame header");
}

// The signature, an IHDR chunk declaring width x height and an empty IDAT chunk.
inline std::vector<std::uint8_t> pngClaiming(std::uint32_t width, std::uint32_t height) {
    // The 13 is the length of the header chunk's data: 4 bytes each for width and height, and 5
    // for the format.
    std::vector<std::uint8_t> bytes = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    const auto put32 = [&](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(v >> shift));
    };
    put32(width);
    put32(height);
    bytes.insert(bytes.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, no interlace
    // Appends the checksum of everything from the given index to the present end, so it must be
    // called as soon as a chunk's data is complete.
    const auto putCrc = [&](std::size_t from) {
        std::uint32_t crc = 0xFFFFFFFFu;
        for (std::size_t i = from; i < bytes.size(); ++i) {
            crc ^= bytes[i];
            // CRC-32 one bit at a time: the subtraction gives all ones when the low bit is set and
            // zero otherwise, so the polynomial is mixed in only for a set bit.
            for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        put32(crc ^ 0xFFFFFFFFu);
    };
    // The checksum covers a chunk's type and data but not its length, so it starts after the
    // 8-byte signature and the 4-byte length.
    putCrc(12);
    // An empty data chunk, so that a reader gets past the header to the pixels.
    const std::size_t data = bytes.size();
    bytes.insert(bytes.end(), {0, 0, 0, 0, 'I', 'D', 'A', 'T'});
    // The chunk starts at byte 33, so the sum runs from byte 37, over the four letters of the type
    // alone.
    putCrc(data + 4);
    return bytes;
}

inline std::vector<std::uint8_t> webpLosslessBytes(int width, int height, const std::vector<std::uint8_t>& rgba) {
    std::uint8_t* output = nullptr;
    // Takes rows of 4 bytes per pixel without padding. libwebp may change the colour of fully
    // transparent pixels even in lossless mode, so compare those by alpha only. A failed encode
    // returns size 0 and so an empty result.
    const std::size_t size = WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &output);
    std::vector<std::uint8_t> bytes(output, output + size);
    // The buffer is libwebp's own, so it has to go back through WebPFree once copied.
    WebPFree(output);
    return bytes;
}

// A HEIC of 16-bit RGBA samples stored at `bits` (8 or 10) through libheif's HEVC
// encoder, with rotation and mirroring boxes for an EXIF-style orientation.
inline void writeHeif(const std::string& path, int width, int height, int bits, bool alpha, int orientation,
                      const std::vector<std::uint16_t>& rgba16) {
    heif_init(nullptr);
    heif_image* image = nullptr;
    // Above 8 bits each channel takes two bytes, low byte first, which changes both the chroma
    // layout and the way samples are stored below.
    const bool deep = bits > 8;
    heif_image_create(width, height, heif_colorspace_RGB,
                      deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                           : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB),
                      &image);
    heif_image_add_plane(image, heif_channel_interleaved, width, height, bits);
    // Set by libheif to the length of a row in bytes, which may include padding, so rows are found
    // by the stride and not by the width.
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    const int channels = alpha ? 4 : 3;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) {
                // The input has four samples per pixel even when no alpha is written; the fourth
                // is then skipped.
                const std::uint16_t v16 = rgba16[(static_cast<std::size_t>(y) * width + x) * 4 + c];
                // Keeps the highest bits: for 10 bits the shift is 6 and 65535 becomes 1023, for 8
                // bits it is 8 and gives 255.
                const std::uint16_t v = static_cast<std::uint16_t>(v16 >> (16 - bits));
                if (deep) {
                    std::memcpy(plane + y * stride + (x * channels + c) * 2, &v, 2);
                } else {
                    plane[y * stride + x * channels + c] = static_cast<std::uint8_t>(v);
                }
            }
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder);
    heif_encoder_set_lossy_quality(encoder, 95);
    // Keeps colour at full resolution, so neighbouring pixels do not share their chroma.
    heif_encoder_set_parameter_string(encoder, "chroma", "444");
    heif_encoding_options* options = heif_encoding_options_alloc();
    // libheif numbers orientations as EXIF does, from 1 for upright to 8. The pixels are stored as
    // given and the reader does the turning.
    options->image_orientation = static_cast<heif_orientation>(orientation);
    const heif_error error = heif_context_encode_image(context, image, encoder, options, nullptr);
    heif_encoding_options_free(options);
    heif_encoder_release(encoder);
    heif_image_release(image);
    // A failed encode leaves the path untouched and ends in the exception below.
    if (error.code == heif_error_Ok) heif_context_write_to_file(context, path.c_str());
    heif_context_free(context);
    if (error.code != heif_error_Ok) throw std::runtime_error(error.message);
}

}  // namespace kelmo::test
