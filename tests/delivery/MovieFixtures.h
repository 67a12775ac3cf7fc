#pragma once
// What the movie export tests write and look at: synthetic clips, the driver run on
// them, and what FFmpeg itself reads back from the written file.
#include "delivery/ExportDriver.h"
#include "delivery/MovieExport.h"
#include "platform/media/AudioReader.h"
#include "platform/media/FrameConversion.h"
#include "platform/media/FrameReader.h"
#include "support/BoxWriter.h"
#include "support/FrameNumbers.h"
#include "support/MovieProbe.h"
#include "support/SyntheticClip.h"

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace kelmo::test {

// The movie header's timescale, and whether the movie box comes before the media data.
struct MovieLayoutFacts {
    std::uint32_t movieTimescale = 0;
    bool moovFirst = false;
};

inline MovieLayoutFacts movieLayoutFacts(const std::string& path) {
    const std::vector<std::uint8_t> bytes = detail::readAll(path);
    MovieLayoutFacts facts;
    std::size_t moov = std::string::npos, mdat = std::string::npos;
    for (std::size_t at = 0; at + 8 <= bytes.size();) {
        const std::uint64_t size = detail::be32(&bytes[at]);
        const std::string type(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
        if (type == "moov") moov = at;
        if (type == "mdat") mdat = at;
        if (size < 8) break;
        at += std::size_t(size);
    }
    if (moov != std::string::npos) {
        const std::size_t mvhd = detail::findBox(bytes, moov + 8, bytes.size(), "mvhd");
        if (mvhd != std::string::npos) facts.movieTimescale = detail::be32(&bytes[mvhd + 8 + 4 + 8]);
    }
    facts.moovFirst = moov < mdat;
    return facts;
}

// The amplitude of a sine of `frequency` in one channel of interleaved stereo samples.
inline double sineAmplitude(const std::vector<float>& samples, double frequency, int rate = 48000) {
    double re = 0, im = 0;
    const std::size_t frames = samples.size() / 2;
    for (std::size_t i = 0; i < frames; ++i) {
        const double phase = 2 * M_PI * frequency * double(i) / rate;
        re += samples[2 * i] * std::cos(phase);
        im += samples[2 * i] * std::sin(phase);
    }
    return 2 * std::hypot(re, im) / double(frames);
}

// Every sample of the first audio track of the movie, as 48 kHz stereo.
inline std::vector<float> movieSound(const std::string& path) {
    const MediaAsset asset = MediaAsset::open(Url::fromFilePath(path));
    AudioReader reader(asset, *asset.tracks(MediaKind::audio).at(0));
    reader.startReading();
    std::vector<float> all;
    while (std::optional<AudioBlock> block = reader.nextBlock()) all.insert(all.end(), block->samples.begin(), block->samples.end());
    return all;
}

inline std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace kelmo::test
