/*
 * Writes real clip files to disk, describes them and their cuts in a session, and shows an editor
 * on a copy of that session's state handed to a studio. The project comes first and has to outlast
 * the window, because its destructor deletes the files that the cuts name by URL. The executor is
 * passed in by the caller and is used by both the studio and the sheet, so it too has to outlive
 * the window.
 */
#pragma once
// The timeline benchmarks' project: four 2-second clips in a scratch folder and a saved
// timeline of `count` one-second cuts over them (the folder goes with the project), and
// the editor window open on it over a studio that decodes no stills.
#include <QDialog>
#include <QVBoxLayout>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/Problem.h"
#include "studio/Studio.h"
#include "support/SyntheticClip.h"
#include "timeline/editor/views/TimelineEditorSheet.h"

namespace kelmo::bench {

struct TimelineBenchProject {
    static constexpr double kCutSeconds = 1.0;
    std::string folder;
    Session session;
    explicit TimelineBenchProject(std::size_t count, int width = 320, int height = 240) {
        // mkdtemp replaces the X characters in place, so the template has to be a writable string.
        std::string pattern = "/tmp/kelmo-bench-XXXXXX";
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
        folder = pattern;
        test::ClipOptions clip;
        clip.frames = 50;
        clip.width = width;
        clip.height = height;
        for (int i = 0; i < 4; ++i) {
            const std::string path = folder + "/clip" + std::to_string(i) + ".mov";
            test::writeSyntheticClip(path, clip);
            session.items.push_back(Frame{Url::fromFilePath(path)});
        }
        std::vector<TimelineCut> cuts;
        for (std::size_t i = 0; i < count; ++i) {
            TimelineCut cut;
            // Cuts take the clips in turn: cut 5 uses clip 1.
            cut.source = session.items[i % 4].url;
            // Each cut runs from 0.5 to 1.5 s, leaving half a second of its clip unused at either
            // end.
            cut.start = 0.5;
            cut.end = 0.5 + kCutSeconds;
            cuts.push_back(cut);
        }
        session.timeline = cuts;
    }
    ~TimelineBenchProject() {
        std::error_code ignored;
        // The error_code overload reports a failed removal instead of throwing out of the
        // destructor.
        std::filesystem::remove_all(folder, ignored);
    }
    // A copy would delete the same folder when destroyed, while the other still needs it.
    TimelineBenchProject(const TimelineBenchProject&) = delete;
    TimelineBenchProject& operator=(const TimelineBenchProject&) = delete;
};

struct TimelineBenchWindow {
    // Declared before the dialog so that it is destroyed after it: the sheet refers to the studio.
    std::unique_ptr<Studio> studio;
    QDialog dialog;
    TimelineEditorSheet* sheet = nullptr;
    // `activeProcessors` 0 asks the machine.
    TimelineBenchWindow(MainExecutor& main, const Session& session, unsigned activeProcessors = 0) {
        StudioEnvironment environment{&main, false, nullptr, 8'000'000'000ull};
        environment.activeProcessors = activeProcessors;
        environment.loader = [](const Frame&, double, double) -> Source { throw Problem("not decoded here"); };
        studio = std::make_unique<Studio>(environment);
        studio->replaceSession(session);
        auto* layout = new QVBoxLayout(&dialog);
        layout->setContentsMargins(0, 0, 0, 0);
        sheet = new TimelineEditorSheet(*studio, dialog, main);
        // The layout makes the sheet a child of the dialog, which then deletes it; the member is
        // only a borrowed pointer.
        layout->addWidget(sheet);
        dialog.show();
    }
};

}  // namespace kelmo::bench
