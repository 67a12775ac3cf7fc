#pragma once
// Timelines over real files for the mixer and peak check tests: silent clips as cuts
// (their media probed) and float WAV sounds of given samples.
#include "support/BoxWriter.h"
#include "support/SyntheticClip.h"
#include "support/SyntheticSound.h"
#include "timeline/model/TimelineAudioMix.h"
#include "timeline/model/TimelineDraft.h"

#include <cmath>
#include <cstdio>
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

// Two overlapping sounds over a 6 s `clip`, at a master of 0.7: music.wav (a 220 Hz
// sine at 0.6, 8 s) from 1 … 7 s of its file at 0.5 s on the timeline (cut by the
// movie's end), fading in over 1 s and out over 1.5 s, ducked; voice.wav (500 Hz at
// 0.9, 3 s) from 0 … 2 s of its file at 2 s, with short fades.
inline TimelineDraft duckedPairOver(const ScratchFolder& folder, const Url& clip) {
    const Url music = writeFloatSound(folder, "music.wav", samplesOf(8, sine(0.6, 220)));
    const Url voice = writeFloatSound(folder, "voice.wav", samplesOf(3, sine(0.9, 500)));
    TimelineDraft draft = draftOver({clip});
    TimelineSound m = soundAt(music, 0.5, 1, 7);
    m.level = {0.9, 1, 1.5};
    m.ducking = true;
    TimelineSound v = soundAt(voice, 2, 0, 2);
    v.level = {0.9, 0.2, 0.3};
    v.role = TimelineRole::voice;
    draft.sounds = {m, v};
    draft.master = 0.7;
    return draft;
}

// The same mix as an FFmpeg filter graph (amovie, atrim, aeval for the ducking gain,
// afade, volume, adelay, amix without normalising), ending in the mixed output.
inline std::string duckedPairGraph(const ScratchFolder& folder) {
    // The ducking gain of the music in its own time (the voice at 1.5 … 3.5 s there).
    const double lead = TimelineAudioMix::kDuckLead, release = TimelineAudioMix::kDuckRelease;
    const double floor = TimelineAudioMix::kDuckFloor;
    char duck[256];
    std::snprintf(duck, sizeof duck, "if(between(t,%g,%g),%g+%g*max(0,max((%g-t)/%g,(t-%g)/%g)),1)", 1.5 - lead,
                  3.5 + release, floor, 1 - floor, 1.5, lead, 3.5, release);
    return "amovie=" + folder.pathOf("music.wav") +
           ",atrim=start=1:end=6.5,asetpts=PTS-STARTPTS"
           ",aeval=exprs='val(0)*" + duck + "|val(1)*" + duck + "'"
           ",afade=t=in:st=0:d=1:curve=tri,afade=t=out:st=4:d=1.5:curve=tri,volume=0.9,adelay=delays=500:all=1[m];"
           "amovie=" + folder.pathOf("voice.wav") +
           ",atrim=start=0:end=2,asetpts=PTS-STARTPTS"
           ",afade=t=in:st=0:d=0.2:curve=tri,afade=t=out:st=1.7:d=0.3:curve=tri,volume=0.9,adelay=delays=2000:all=1[v];"
           "[m][v]amix=inputs=2:normalize=0:duration=longest,volume=0.7,atrim=end=6";
}

}  // namespace kelmo::test
