// kelmo-look: the Visual Grade engine from the command line.
//
//   kelmo-look PICTURE "prompt" [--grade JSON] [--render OUT.tif]
//
// Loads PICTURE as a project item is loaded (at 1,800 pixels on its longer side, what
// the Visual Grade sheet analyses), analyses it under the grade (JSON text, or a file
// holding one grade as a project stores it; none: a new grade), reads the prompt as
// the sheet does (rules only) and proposes a grade. It prints one JSON object: the
// meter, the tags and note, the intent, and the proposed grade. With --render it also
// writes PICTURE under the proposed grade as the export would (JPEG or 16-bit TIFF,
// full size, never over an existing file). A failure prints its sentence on standard
// error and exits with 1.
#include <nlohmann/json.hpp>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "assist/LookPrompt.h"
#include "assist/VisualGrade.h"
#include "delivery/ExportDriver.h"
#include "engine/cameras/CameraConversion.h"
#include "engine/sources/SourceLoading.h"
#include "platform/core/Problem.h"
#include "platform/core/Url.h"
#include "platform/files/SafeFile.h"
#include "records/Frame.h"
#include "records/JsonCoding.h"

namespace {

using namespace kelmo;
using nlohmann::json;

constexpr const char* kUsage = "Usage: kelmo-look PICTURE \"prompt\" [--grade JSON] [--render OUT.tif]";

Url fileUrl(const std::string& path) {
    std::error_code error;
    const std::string absolute = std::filesystem::absolute(path, error).lexically_normal().string();
    return Url::fromFilePath(error ? path : absolute);
}

Grade readGrade(const std::string& argument) {
    std::string text = argument;
    if (text.empty() || text.front() != '{') {
        const auto bytes = readBoundedFile(fileUrl(argument), 1 << 20, "Choose a grade file in JSON smaller than 1 MB.");
        text.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    try {
        return decodeJson<Grade>(text);
    } catch (const JsonDecodeError&) {
        throw Problem("The grade doesn\xE2\x80\x99t hold a grade. Check its JSON.");
    }
}

json meterJson(const VisualGrade::Meter& m) {
    json out = {{"key", m.key},
                {"subjectShift", m.subjectShift},
                {"shadowLevel", m.shadowLevel},
                {"brightLevel", m.brightLevel},
                {"highlightLevel", m.highlightLevel},
                {"warmth", m.warmth},
                {"tint", m.tint},
                {"reliable", m.reliable},
                {"mixedLight", m.mixedLight},
                {"stronglyMixed", m.stronglyMixed},
                {"richColor", m.richColor},
                {"hasPeople", m.hasPeople},
                {"outdoors", m.outdoors},
                {"night", m.night}};
    out["brightWarmth"] = m.brightWarmth ? json(*m.brightWarmth) : json(nullptr);
    out["brightTint"] = m.brightTint ? json(*m.brightTint) : json(nullptr);
    return out;
}

json intentJson(const GradeIntent& i) {
    return {{"style", std::string(rawValue(i.style))},
            {"exposure", i.exposure},
            {"warmth", i.warmth},
            {"contrast", i.contrast},
            {"saturation", i.saturation},
            {"highlights", i.highlights},
            {"shadows", i.shadows},
            {"tint", i.tint},
            {"strength", i.strength},
            {"balance", i.balance}};
}

int run(int argc, char** argv) {
    std::vector<std::string> positional;
    std::optional<std::string> gradeArgument, render;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--grade" || arg == "--render") && i + 1 < argc) {
            (arg == "--grade" ? gradeArgument : render) = argv[++i];
        } else if (arg.rfind("--", 0) == 0) {
            std::cerr << kUsage << "\n";
            return 2;
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2) {
        std::cerr << kUsage << "\n";
        return 2;
    }
    Engine::CubeLibrary cubes(builtInCameraCubes().begin(), builtInCameraCubes().end());
    cubes.insert_or_assign("Winter", Cube::loadWinter(fileUrl(std::string(KELMO_RESOURCES) + "/Winter.rgba")));

    Frame frame;
    frame.url = fileUrl(positional[0]);
    if (gradeArgument) frame.grade = readGrade(*gradeArgument);
    const Source source = Engine::loadSource(frame, 1800, 0);
    const VisualGrade analysis = VisualGrade::analyze(source.image, frame.grade, cubes, source.time);
    LookPromptOptions options;
    options.classifier = [](const std::string& text, const CancellationToken& token) { return classifyLook(text, token); };
    const LookPromptResult parsed = parseLookPromptNow(positional[1], options, CancellationToken::none());
    const Grade proposed = analysis.propose(parsed.intent);

    json out = {{"meter", meterJson(analysis.meter)},
                {"tags", analysis.meter.tags},
                {"note", analysis.note},
                {"visionResults", analysis.visionResults},
                {"intent", intentJson(parsed.intent)},
                {"grade", json::parse(encodeJson(proposed))}};
    if (render) {
        Frame graded = frame;
        graded.grade = proposed;
        const std::shared_ptr<Heartbeat> heartbeat = Heartbeat::make();
        Engine::exportStillOrMovie(graded, fileUrl(*render), cubes, std::nullopt, *heartbeat, {});
        out["render"] = *render;
    }
    std::cout << out.dump(2) << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const Problem& problem) {
        std::cerr << problem.what() << "\n";
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
    }
    return 1;
}
