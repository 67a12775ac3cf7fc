/*
 * Sound and canvas jobs behind one dispatcher, which picks a job from argv[1] and the argument
 * count and turns a thrown Problem into a message on stderr and status 1. Both kinds of mixdown
 * end as one vector of interleaved stereo floats at 48 kHz, which goes to the WAV writer and then
 * to the level report. The analysis fills its waveform bitmap pixel by pixel, while the canvas job
 * composites generated gradients and so needs no input file.
 */
#include "AudioCommands.h"
#include "PngFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/core/Problem.h"
#include "platform/media/AudioMixRenderer.h"
#include "platform/pixel/Bitmap.h"
#include "platform/pixel/Image.h"
#include "platform/pixel/RenderContext.h"
#include "platform/stills/StillEncoder.h"
#include "projects/Projects.h"
#include "timeline/model/AudioAnalysis.h"
#include "timeline/model/TimelineAudioMix.h"
#include "timeline/model/TimelineCanvas.h"
#include "timeline/player/SavedTimeline.h"

namespace kelmo::tool {
namespace {

Url urlOf(const std::string& path) { return Url::fromFilePath(std::filesystem::absolute(path).string()); }

// The peaks as a mirrored envelope, the onsets as red ticks along the top and bottom.
int analyze(const std::string& song, const std::string& out) {
    const AudioAnalysis a = AudioAnalysis::analyze(urlOf(song));
    // The tempo text is cut after one decimal, not rounded: 120.48 becomes "120.480000" and prints
    // as 120.4.
    std::printf("%s: %.6f s, %zu peak bins, %zu onsets, tempo %s\n", song.c_str(), a.duration, a.peaks.size(),
                a.hits.size(), a.tempo ? (std::to_string(*a.tempo).substr(0, std::to_string(*a.tempo).find('.') + 2) + " bpm").c_str() : "none");
    for (std::size_t i = 0; i < std::min<std::size_t>(a.hits.size(), 16); ++i) std::printf("  onset %.2f s\n", a.hits[i]);
    const int w = 1600, h = 300;
    pixel::Bitmap b(w, h, pixel::PixelFormat::RGBA8);
    // Pixels outside the bitmap are dropped, so callers need no bounds checks of their own: an
    // onset exactly at the end of the song gives x = 1600 and draws nothing.
    const auto put = [&](int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t bl) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        std::uint8_t* p = b.row<std::uint8_t>(y) + 4 * x;
        p[0] = r, p[1] = g, p[2] = bl, p[3] = 255;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) put(x, y, 24, 26, 30);
    for (int x = 0; x < w; ++x) {
        // Column x shows the loudest of the bins from..to-1: with 4000 bins, column 1 takes bins 2
        // to 4. With fewer bins than columns from can equal to, and the from + 1 bound below then
        // still reads one bin.
        const std::size_t from = a.peaks.size() * std::size_t(x) / w, to = a.peaks.size() * std::size_t(x + 1) / w;
        float m = 0;
        for (std::size_t i = from; i < std::max(to, from + 1); ++i) m = std::max(m, a.peaks[i]);
        // A peak of 1 gives half = 130, rows 20 to 280, which stays clear of the 14-row onset
        // ticks. A silent column still gets its middle row.
        const int half = int(m * (h / 2 - 20));
        for (int y = h / 2 - half; y <= h / 2 + half; ++y) put(x, y, 120, 190, 230);
    }
    for (double t : a.hits) {
        const int x = int(t / a.duration * w);
        for (int y = 0; y < 14; ++y) put(x, y, 240, 70, 60), put(x, h - 1 - y, 240, 70, 60);
    }
    writePng(b, out);
    std::printf("waveform: %s\n", out.c_str());
    return 0;
}

// Expects interleaved stereo at 48 kHz. The integers go out in the machine's own byte order, and
// WAV wants little-endian.
void writeWav(const std::string& path, const std::vector<float>& samples) {
    std::ofstream f(path, std::ios::binary);
    const auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    const auto bytes = std::uint32_t(samples.size() * 4);
    // The RIFF size counts what follows its own field: 4 bytes of "WAVE", 24 of the format chunk,
    // 8 of the data chunk's header, then the samples. Format 3 is floating point, and a stereo
    // frame takes 2 × 4 = 8 bytes. One second of sound has 384000 data bytes and a RIFF size of
    // 384036.
    f.write("RIFF", 4), u32(36 + bytes), f.write("WAVEfmt ", 8), u32(16), u16(3), u16(2), u32(48000), u32(48000 * 8),
        u16(8), u16(32), f.write("data", 4), u32(bytes);
    f.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(bytes));
    // A file that would not open leaves the stream failed and the writes above without effect, so
    // that case is reported here too.
    if (!f) throw Problem("Couldn’t write " + path + ".");
}

// The mixdown's figures: its length, the ramps per lane, and the level of every half
// second beside the first lane's gain there.
void report(const std::string& out, const std::vector<float>& all, std::size_t lanes, const AudioMixRamps& ramps) {
    std::printf("%s: %.3f s on %zu lanes\n", out.c_str(), double(all.size() / 2) / 48000, lanes);
    for (std::size_t lane = 0; lane < ramps.tracks.size(); ++lane)
        std::printf("  lane %zu: %zu ramps\n", lane + 1, ramps.tracks[lane].size());
    // Only whole half seconds get a row: a mix of 2.3 s has rows at 0, 0.5, 1 and 1.5.
    for (double t = 0; t + 0.5 <= double(all.size() / 2) / 48000; t += 0.5) {
        double sum = 0;
        // Doubling after the cast to a whole frame keeps both ends on a left sample. At t = 0.5
        // the range is 48000 to 96000, and both channels go into one level.
        const auto from = std::size_t(t * 48000) * 2, to = std::size_t((t + 0.5) * 48000) * 2;
        for (std::size_t i = from; i < to; ++i) sum += double(all[i]) * all[i];
        const double rms = std::sqrt(sum / double(to - from));
        // The floor of 1e-9 makes silence read -180 dB instead of minus infinity. The gain is
        // taken at the middle of the window, in units of 1/600000 s: the row at 1 s asks for
        // 750000.
        std::printf("  %6.1f s  %7.1f dB  lane 1 gain %.3f\n", t, 20 * std::log10(std::max(rms, 1e-9)),
                    ramps.tracks.empty() ? 0.0 : gainAt(ramps.tracks[0], (t + 0.25) * 600000));
    }
}

// Music from 0 with ducking on, a voice-over from `voiceAt`, both whole.
int mix(const std::string& out, const std::string& music, const std::string& voice, double voiceAt) {
    std::map<std::string, MediaAsset> assets;  // every file opened once, for the lanes and the renderer
    const MediaAsset musicAsset = assets.emplace(urlOf(music).path(), MediaAsset::openSound(urlOf(music))).first->second;
    // The map is keyed by path, so when both arguments name one file this returns the entry made
    // for the music.
    const MediaAsset voiceAsset = assets.emplace(urlOf(voice).path(), MediaAsset::openSound(urlOf(voice))).first->second;
    TimelineSound m;
    m.source = urlOf(music);
    m.end = musicAsset.duration().seconds();
    m.role = TimelineRole::music;
    m.ducking = true;
    m.level.fadeIn = 1;
    m.level.fadeOut = 2;
    TimelineSound v;
    v.source = urlOf(voice);
    v.offset = voiceAt;
    v.end = voiceAsset.duration().seconds();
    v.role = TimelineRole::voice;
    TimelineMix timelineMix{{}, {m, v}, 1};
    // The mix lasts until the later of the two ends: 10 s of music with a 5 s voice placed at 8 s
    // gives 13 s.
    const MediaTime duration = MediaTime::fromSeconds(std::max(m.end, voiceAt + v.end));
    AudioComposition composition;
    // Has to come before the renderer is made, since the renderer reads the composition passed in
    // here.
    const TimelineAudioMix lanes =
        TimelineAudioMix::build(composition, {}, duration, timelineMix, CancellationToken::none(), &assets);
    // Settings that yield no ramps end the command here, before the output file is opened.
    const std::optional<AudioMixRamps> ramps = lanes.audioMix(timelineMix);
    if (!ramps) throw Problem("Check the timeline audio settings.");
    AudioMixRenderer renderer(composition, *ramps, 0, duration.value());
    renderer.shareAssets(assets);
    // The whole mix is gathered in memory, because the WAV header needs the byte count before the
    // samples; 10 s is 960000 floats.
    std::vector<float> all, block;
    while (renderer.nextBlock(block)) all.insert(all.end(), block.begin(), block.end());
    writeWav(out, all);
    report(out, all, lanes.lanes.size(), *ramps);
    return 0;
}

// A saved project's timeline, mixed as the player plays it: its cuts' sound at their
// levels and mutes, its sounds, master and ducking, from 0 to the end of the cuts.
int mixProject(const std::string& out, const std::string& project) {
    const SavedShoot saved = readSavedShoot(urlOf(project), {});
    const SavedTimeline timeline = SavedTimeline::open(saved.shoot);
    const std::vector<float> all = programMixdown(timeline.program);
    writeWav(out, all);
    std::printf("%s: %zu cuts, %zu sounds, master %.3f\n", project.c_str(), timeline.draft.cuts.size(),
                timeline.draft.sounds.size(), timeline.draft.master);
    // A program without ramps is reported with an empty set: no ramp lines appear and the gain
    // column reads 0.000, where mix() would throw.
    report(out, all, timeline.program.mix.lanes.size(), timeline.program.audioMix.value_or(AudioMixRamps{}));
    return 0;
}

// Goes by the name alone, case included, without opening the file. The size test comes first
// because the unsigned subtraction would wrap for a path shorter than the tail.
bool isProject(const std::string& path) {
    const auto endsWith = [&](const std::string& tail) {
        return path.size() >= tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0;
    };
    return endsWith(".kelmo") || endsWith(".kelmo.json");
}

// Red rises from 0.4 to nearly 1 times r from left to right, green does the same with g from top
// to bottom, and blue stays level: halfway across, red is 0.7 r. The 8-pixel white border shows
// where a layer's edges land and how far it has turned.
pixel::Image gradient(int w, int h, float r, float g, float b) {
    pixel::Bitmap bm(w, h, pixel::PixelFormat::RGBAf);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float* p = bm.row<float>(y) + 4 * x;
            const float u = float(x) / float(w), v = float(y) / float(h);
            const bool border = x < 8 || y < 8 || x >= w - 8 || y >= h - 8;
            p[0] = border ? 1 : r * (0.4f + 0.6f * u), p[1] = border ? 1 : g * (0.4f + 0.6f * v),
            p[2] = border ? 1 : b, p[3] = 1;
        }
    return pixel::Image::fromBitmap(bm, std::nullopt);
}

// A 1280 × 720 canvas: the cut's picture filled, a layer gliding across the top
// (Normal, fading in), another turning in the lower right (Screen).
int frame(const std::string& out, double t) {
    const double W = 1280, H = 720;
    pixel::Image canvas = pixel::Image::constant({0.02, 0.02, 0.03, 1}).cropped({0, 0, W, H});
    ClipMotion base;
    base.fill = true;
    // Each compositeLayer call works on the canvas the one before it left, so the order of the
    // calls is the stacking order, with this picture at the bottom.
    TimelineCanvas::compositeLayer(gradient(1440, 1080, 0.2f, 0.3f, 0.5f), base, canvas, t, W, H, {0, 0, W, H});
    ClipMotion glide;
    glide.smooth = true;
    glide.keys = {{0, LayerPose{0.2, 0.25, 0.3, 0, 0.2}}, {4, LayerPose{0.8, 0.25, 0.3, 0, 1}}};
    TimelineCanvas::compositeLayer(gradient(1920, 1080, 1, 0.4f, 0.1f), glide, canvas, t, W, H, {0, 0, W, H});
    ClipMotion turn;
    turn.blend = LayerBlend::screen;
    turn.smooth = false;
    turn.keys = {{0, LayerPose{0.75, 0.7, 0.35, 0, 1}}, {4, LayerPose{0.75, 0.7, 0.35, 90, 1}}};
    TimelineCanvas::compositeLayer(gradient(1080, 1080, 0.2f, 1, 0.3f), turn, canvas, t, W, H, {0, 0, W, H});
    const pixel::Bitmap b = pixel::RenderContext::shared().render(canvas, {0, 0, W, H}, pixel::PixelFormat::RGBA8,
                                                                  pixel::ColorSpace::sRGB());
    writePng(b, out);
    // Asks the same motions for the same t as the drawing did, so the printed figures can be held
    // against the PNG.
    const LayerPose g = glide.poseAt(t), r = turn.poseAt(t);
    std::printf("%s at %.2f s: glide x %.3f opacity %.3f, turn %.1f°\n", out.c_str(), t, g.x, g.opacity, r.rotation);
    return 0;
}

}  // namespace

// Also gives -1 when a command lacks arguments, such as mix with just an output name, and main
// then goes on to its other commands.
int runAudioCommand(int argc, char** argv) {
    if (argc < 3) return -1;
    const std::string command = argv[1];
    try {
        if (command == "analyze") return analyze(argv[2], argc > 3 ? argv[3] : "waveform.png");
        // Only exactly one input is tested for being a project; with two or more, the first is
        // taken as music whatever its name.
        if (command == "mix" && argc == 4 && isProject(argv[3])) return mixProject(argv[2], argv[3]);
        // atof turns text that is not a number into 0, which starts the voice together with the
        // music.
        if (command == "mix" && argc >= 5) return mix(argv[2], argv[3], argv[4], argc > 5 ? std::atof(argv[5]) : 2.0);
        if (command == "frame") return frame(argv[2], argc > 3 ? std::atof(argv[3]) : 2.0);
    } catch (const Problem& p) {
        std::fprintf(stderr, "%s\n", p.what());
        return 1;
    } catch (const Cancelled&) {
        // A cancelled run has the same status as a failed one but prints nothing.
        return 1;
    }
    return -1;
}

}  // namespace kelmo::tool
