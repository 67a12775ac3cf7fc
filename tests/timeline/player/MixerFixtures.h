#pragma once
// Timelines over real files for the mixer and peak check tests: silent clips as cuts
// (their media probed) and float WAV sounds of given samples.
#include "support/BoxWriter.h"
#include "support/SyntheticClip.h"
#include "support/SyntheticSound.h"
#include "timeline/model/TimelineDraft.h"

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace kelmo::test {

// Stereo samples at 48 kHz: `value(t)` on both channels for `seconds`.
inline std::vector<float> samplesOf(double seconds, const std::function<double(double)>& value) {
    const auto frames = std::size_t(std::llround(seconds * 48000));
    std::vector<float> s(frames * 2);
    for (std::size_t k = 0; k < frames; ++k) s[2 * k] = s[2 * k + 1] = float(value(double(k) / 48000));
    return s;
}

inline std::function<double(double)> sine(double amplitude, double frequency = 1000) {
    return [=](double t) { return amplitude * std::sin(2 * std::numbers::pi * frequency * t); };
}

// A clip of `seconds` at 25 fps, without sound unless asked.
inline Url writeClip(const ScratchFolder& folder, const std::string& name, double seconds, int audioTracks = 0) {
    ClipOptions o;
    o.frames = int(std::lround(seconds * 25));
    o.audioTracks = audioTracks;
    writeSyntheticClip(folder.pathOf(name), o);
    return folder.urlOf(name);
}

inline Url writeFloatSound(const ScratchFolder& folder, const std::string& name, const std::vector<float>& samples) {
    writeSound(folder.pathOf(name), SoundFormat::wavFloat, {{samples, 2}});
    return folder.urlOf(name);
}

// A draft of whole-clip cuts over the probed clips, indexed, without undo.
inline TimelineDraft draftOver(const std::vector<Url>& clips) {
    TimelineDraft draft;
    std::vector<TimelineCut> cuts;
    for (const Url& url : clips) {
        Frame frame;
        frame.url = url;
        const TimelineMedia media = TimelineMedia::probe(frame);
        draft.addMedia(media);
        TimelineCut cut;
        cut.source = url;
        cut.end = media.duration;
        cuts.push_back(cut);
    }
    draft.cuts = PersistentVector<TimelineCut>(cuts);
    draft.reindex();
    return draft;
}

inline TimelineSound soundAt(const Url& url, double offset, double start, double end) {
    TimelineSound s;
    s.source = url;
    s.offset = offset;
    s.start = start;
    s.end = end;
    return s;
}

}  // namespace kelmo::test
