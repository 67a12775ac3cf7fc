// kelmo-timeline: probes clips as the timeline editor does, builds a draft with one
// cut per clip and walks it through a fixed series of edits, printing the cuts, their
// timeline starts and timecodes after each step, so the figures can be checked by
// hand and against ffprobe.
//
//   kelmo-timeline [--beats 1.2,2.4,...] CLIP...
//   kelmo-timeline analyze SONG [WAVEFORM.png]
//   kelmo-timeline mix OUT.wav MUSIC VOICE [VOICE_AT]
//   kelmo-timeline mix OUT.wav PROJECT.kelmo
//   kelmo-timeline frame OUT.png [TIME]
//   kelmo-timeline play OUT_FOLDER CLIP...
//   kelmo-timeline export OUT.mov CLIP... [--layer CLIP] [--music SONG] [--bars F]
//
// The next three are the audio and canvas commands (see AudioCommands.h), then the
// player's (see PlayerCommands.h) and the movie export's (see ExportCommand.h).
//
// The beats are timeline seconds (for example a song's onsets moved onto the
// timeline); without them the cut-to-the-beat step is skipped.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "AudioCommands.h"
#include "PlayerCommands.h"
#include "ExportCommand.h"
#include "platform/core/FreedMemory.h"
#include "platform/core/Problem.h"
#include "timeline/model/TimelineDraft.h"

namespace {

using namespace kelmo;

void printDraft(const char* step, const TimelineDraft& draft) {
    std::printf("\n== %s: %zu cuts, duration %.6f s (%s), undo %zu, redo %zu\n", step, draft.cuts.size(),
                draft.duration, TimelineDraft::timecode(draft.duration, true).c_str(), draft.undo.size(),
                draft.redo.size());
    for (std::size_t i = 0; i < draft.cuts.size(); ++i) {
        const TimelineCut& cut = draft.cuts[i];
        std::printf("  %2zu  %-28s  source %9.6f .. %9.6f  at %10.6f  %s%s\n", i,
                    cut.source.lastPathComponent().c_str(), cut.start, cut.end, draft.starts[i],
                    TimelineDraft::timecode(draft.starts[i], true).c_str(), cut.muted ? "  muted" : "");
    }
}

std::vector<double> parseBeats(const std::string& text) {
    std::vector<double> beats;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty()) beats.push_back(std::strtod(item.c_str(), nullptr));
    return beats;
}

}  // namespace

int main(int argc, char** argv) {
    kelmo::limitRetainedMemory();  // the allocator the application plays and exports with
    if (const int status = kelmo::tool::runAudioCommand(argc, argv); status >= 0) return status;
    if (const int status = kelmo::tool::runPlayerCommand(argc, argv); status >= 0) return status;
    if (const int status = kelmo::tool::runExportCommand(argc, argv); status >= 0) return status;
    std::vector<Frame> clips;
    std::vector<double> beats;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--beats" && i + 1 < argc) {
            beats = parseBeats(argv[++i]);
            continue;
        }
        Frame frame;
        frame.url = Url::fromFilePath(std::filesystem::absolute(arg).string());
        clips.push_back(frame);
    }
    if (clips.empty()) {
        std::fprintf(stderr,
                     "usage: kelmo-timeline [--beats t1,t2,...] CLIP...\n"
                     "       kelmo-timeline analyze SONG [WAVEFORM.png]\n"
                     "       kelmo-timeline mix OUT.wav MUSIC VOICE [VOICE_AT]\n"
                     "       kelmo-timeline mix OUT.wav PROJECT.kelmo\n"
                     "       kelmo-timeline frame OUT.png [TIME]\n"
                     "       kelmo-timeline play OUT_FOLDER CLIP...\n"
                     "       kelmo-timeline export OUT.mov CLIP... [--layer CLIP] [--music SONG] [--bars F]\n");
        return 2;
    }
    try {
        const std::vector<Frame> needed = TimelineDraft::neededClips(clips, {}, std::nullopt, std::nullopt);
        const TimelineMediaTable media = TimelineMedia::probeAll(needed, CancellationToken());
        std::vector<TimelineCut> cuts;
        for (const Frame& clip : needed) {
            const auto found = media.find(clip.url);
            if (found == media.end()) continue;
            const TimelineMedia& m = found->second;
            std::printf("%-28s  duration %.6f s  frame %.9f s (%.3f fps)  display %g x %g  %s\n",
                        clip.url.lastPathComponent().c_str(), m.duration, m.frameDuration, 1 / m.frameDuration,
                        m.size.width, m.size.height, m.hasAudio ? "sound" : "no sound");
            TimelineCut cut;
            cut.source = clip.url;
            cut.end = m.duration;
            cuts.push_back(cut);
        }
        TimelineDraft draft = TimelineDraft::validate(cuts, media, std::nullopt, std::nullopt);
        printDraft("built", draft);

        using Action = TimelineDraft::Action;
        using Kind = Action::Kind;
        const auto report = [&](const char* step, std::optional<double> landing) {
            printDraft(step, draft);
            if (landing) std::printf("  playhead -> %.6f (%s)\n", *landing, TimelineDraft::timecode(*landing, true).c_str());
            else std::printf("  refused: nothing changed\n");
        };
        const double firstMiddle = draft.starts.size() > 0 ? (draft.cuts[0].end - draft.cuts[0].start) / 2 : 0;
        report("split the first cut in its middle", draft.apply(Action::of(Kind::split), 0, firstMiddle));
        if (draft.cuts.size() > 2) {
            const TimelineCut& cut = draft.cuts[2];
            report("trim the end of cut 2 by 0.25 s", draft.apply(Action::trim(false, cut.end - 0.25), 2, 0));
        }
        report("duplicate the last cut", draft.apply(Action::of(Kind::duplicate), draft.cuts.size() - 1, 0));
        report("remove the first cut", draft.apply(Action::of(Kind::remove), 0, 0));
        report("undo", draft.undoRedo(true, 0));
        report("undo", draft.undoRedo(true, 0));
        if (!beats.empty()) {
            const int count = draft.trimToBeats(beats, 0);
            printDraft("cut to the beat", draft);
            std::printf("  %d cuts shortened%s\n", count, count == 0 ? " (no nearby beats)" : "");
        }
    } catch (const Problem& problem) {
        std::fprintf(stderr, "%s\n", problem.what());
        return 1;
    }
    return 0;
}
