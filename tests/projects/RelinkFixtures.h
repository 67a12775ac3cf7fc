#pragma once
// What the relink tests share: a scratch root in which the test writes real photos,
// clips and RAW files, a readability test that can deny paths (the tests run as
// root, who may read everything), and scripted relink dialogs that answer from a
// list and record what they were asked.
#include "platform/core/Problem.h"
#include "projects/OriginalRelink.h"

#include "support/BoxWriter.h"
#include "support/PictureFiles.h"
#include "support/SyntheticClip.h"
#include "support/SyntheticDng.h"

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace kelmo::test {

namespace fs = std::filesystem;

// A scratch root with writers for the kinds of original a project holds.
struct RelinkRoot {
    ScratchFolder scratch;
    fs::path root{scratch.path()};
    std::set<std::string> denied;  // paths that read as unreadable

    ReadableTest readable() {
        return [this](const std::string& path) { return !denied.contains(path) && isReadableFile(path); };
    }

    fs::path pathOf(const std::string& relative) const { return root / relative; }
    Url url(const std::string& relative) const { return Url::fromFilePath(pathOf(relative).string()); }
    Url folder(const std::string& relative) const {
        fs::create_directories(pathOf(relative));
        return Url::fromFilePath(pathOf(relative).string(), true);
    }
    Url bytes(const std::string& relative, const std::vector<std::uint8_t>& content) const {
        fs::create_directories(pathOf(relative).parent_path());
        writeBytes(pathOf(relative).string(), content);
        return url(relative);
    }
    // A small JPEG whose pixels differ with `seed`, with an EXIF orientation.
    Url jpeg(const std::string& relative, unsigned seed = 1) const {
        return bytes(relative, jpegBytes({.width = 24, .height = 16, .samples = photoLikeRgb(24, 16, seed),
                                          .exif = exifBlock({.orientation = 1})}));
    }
    Url png(const std::string& relative) const {
        return bytes(relative, pngBytes({.width = 4, .height = 3, .samples = std::vector<std::uint16_t>(4 * 3 * 3, 7)}));
    }
    // A clip of `frames` frames at one frame a second (so `frames` seconds long).
    Url clip(const std::string& relative, int frames, bool sound) const {
        fs::create_directories(pathOf(relative).parent_path());
        ClipOptions options;
        options.width = 64;
        options.height = 48;
        options.frames = frames;
        options.rateNum = 1;
        options.rateDen = 1;
        options.gop = 4;
        options.audioTracks = sound ? 1 : 0;
        writeSyntheticClip(pathOf(relative).string(), options);
        return url(relative);
    }
    Url dng(const std::string& relative) const {
        fs::create_directories(pathOf(relative).parent_path());
        writeSyntheticDng(pathOf(relative).string());
        return url(relative);
    }
    Url text(const std::string& relative, const std::string& content = "x") const {
        fs::create_directories(pathOf(relative).parent_path());
        std::ofstream(pathOf(relative), std::ios::binary) << content;
        return url(relative);
    }
};

// Relink questions that answer from scripts and record what they were asked. A folder
// answer that is none cancels; so does a review or report answer of false.
struct ScriptedRelink {
    std::deque<std::optional<Url>> folders;
    std::deque<bool> reviews;
    std::deque<bool> reports;
    std::vector<OriginalRelink::Request> asked;
    std::vector<std::pair<OriginalRelink::Request, Url>> reviewed;
    std::vector<std::string> problems;
    std::vector<bool> onMainThread;
    std::function<bool()> isMainThread = [] { return true; };
    std::function<void(const OriginalRelink::Request&, const Url&)> duringReview;

    OriginalRelink::Dialogs dialogs() {
        OriginalRelink::Dialogs d;
        d.askFolder = [this](const OriginalRelink::Request& request) {
            onMainThread.push_back(isMainThread());
            asked.push_back(request);
            if (folders.empty() || !folders.front()) {
                if (!folders.empty()) folders.pop_front();
                throw Cancelled{};
            }
            Url answer = *folders.front();
            folders.pop_front();
            return answer;
        };
        d.review = [this](const OriginalRelink::Request& request, const Url& chosen) {
            onMainThread.push_back(isMainThread());
            reviewed.emplace_back(request, chosen);
            if (duringReview) duringReview(request, chosen);
            const bool confirm = reviews.empty() ? true : reviews.front();
            if (!reviews.empty()) reviews.pop_front();
            if (!confirm) throw Cancelled{};
        };
        d.reportProblem = [this](const std::exception_ptr& error) {
            onMainThread.push_back(isMainThread());
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                problems.push_back(e.what());
            }
            const bool again = reports.empty() ? false : reports.front();
            if (!reports.empty()) reports.pop_front();
            if (!again) throw Cancelled{};
        };
        return d;
    }
};

// The sentence of the Problem an operation throws, or a note of what it did instead.
template <class F>
std::string problemOf(F&& run) {
    try {
        run();
    } catch (const Problem& problem) {
        return problem.message().value_or("");
    } catch (const Cancelled&) {
        return "(cancelled)";
    } catch (const std::exception& other) {
        return std::string("(other error) ") + other.what();
    }
    return "(no problem)";
}

}  // namespace kelmo::test
