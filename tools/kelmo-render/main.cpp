// The render harness: develops one picture with a grade through the develop chain,
// timing the develop-and-render step, and writes the result as an export would.
//
//   kelmo-render --in SOURCE --out OUT.jpg|OUT.tif [--grade GRADE.json] [--cube NAME=FILE.cube]...
//                [--long-edge N] [--linear] [--fold] [--repeat N]
//   kelmo-render --in CLIP --out OUT.mov|OUT.mp4 [--grade GRADE.json] [--cube NAME=FILE.cube]...
//                [--trim START,END] [--long-edge N]
//
// A CLIP ("mov", "mp4", "m4v") is exported as a movie by the export driver, exactly as
// exporting the shot does: HEVC Main 10 MOV or H.264 MP4 (long edge 1,920 at most),
// the shot trimmed to START..END source seconds when --trim is given. It prints the
// output's width, height and format, the frames encoded, the seconds the export took
// and the encoder settings used.
//
// SOURCE is anything a project item can be (a still, a RAW file), loaded as the
// export loads it: at full size. GRADE.json holds one grade as a project stores it.
// The cube table holds the built-in camera conversions, the "Winter" look and every
// --cube given (a later name replaces an earlier one). The grade develops step by
// step, as previews and exports do.
//
// OUT names the file to make; one already there is refused, never replaced. Without
// --linear and --fold the file is written by the export driver, so it is exactly what
// exporting the shot gives: a JPEG (".jpg", ".jpeg") or a 16-bit TIFF (".tif",
// ".tiff"), at the export long edge --long-edge (0 or none: full size; else 128 to
// 16,384); the timing is then of the whole export (load, develop, render, encode,
// read back, move into place), --repeat times, the earlier runs written into a
// folder of the harness's own beside OUT and removed. With --linear the output is a
// render of the whole developed picture as a 32-bit float TIFF in the working space
// (extended linear sRGB); --fold lets the camera conversion and the per-pixel steps
// after it fold into one lattice wherever the grade allows it, and writes a 16-bit
// render. Both write ".tif" files only, through the same staged write as an export,
// and time develop plus that render, --repeat times.
//
// On success it prints one JSON line: the developed picture's width and height, the
// median wall and process-CPU milliseconds of the timed runs,
// the path that ran ("folded" or "steps"), the instruction-set level of the pixel
// kernels, how the cube lookup fetches its corners, and the written file's width,
// height and format ("JPEG", "16-bit TIFF" or "32-bit float TIFF"). A failure prints
// its sentence and exits with 1.
#include "delivery/ExportDriver.h"
#include "delivery/MovieExport.h"
#include "delivery/StagedWrite.h"
#include "delivery/StillWriter.h"
#include "platform/stills/StillEncoder.h"
#include "platform/stills/StillFile.h"
#include "records/FileKinds.h"

#include "engine/cameras/CameraConversion.h"
#include "engine/cubes/Cube.h"
#include "engine/cubes/CubeApply.h"
#include "engine/develop/Develop.h"
#include "records/Frame.h"
#include "records/Grade.h"
#include "records/JsonCoding.h"
#include "engine/sources/SourceLoading.h"
#include "platform/core/FreedMemory.h"
#include "platform/core/Problem.h"
#include "platform/core/Url.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/SafeFile.h"
#include "platform/pixel/ColorSpace.h"
#include "platform/pixel/Image.h"
#include "platform/pixel/Kernels.h"
#include "platform/stills/StandardProfiles.h"

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace kelmo;

constexpr std::string_view kUsage =
    "Usage: kelmo-render --in SOURCE --out OUT.jpg|OUT.tif [--grade GRADE.json] [--cube NAME=FILE.cube]... "
    "[--long-edge N] [--linear] [--fold] [--repeat N]\n"
    "       kelmo-render --in CLIP --out OUT.mov|OUT.mp4 [--grade GRADE.json] [--cube NAME=FILE.cube]... "
    "[--trim START,END] [--long-edge N]";
// A grade is a few hundred bytes; 128 masks stay far below this.
constexpr std::int64_t kGradeFileLimit = 1 << 20;

struct Options {
    std::string input;
    std::string output;
    std::optional<std::string> grade;
    std::vector<std::pair<std::string, std::string>> cubes;  // name, file
    int longEdge = 0;                                        // 0: full size
    bool linear = false;
    bool fold = false;
    int repeat = 1;
    std::optional<ClipRange> trim;
};

// "START,END" in seconds.
std::optional<ClipRange> parseTrim(const std::string& text) {
    const auto comma = text.find(',');
    if (comma == std::string::npos) return std::nullopt;
    try {
        std::size_t used = 0;
        const double start = std::stod(text.substr(0, comma), &used);
        if (used != comma) return std::nullopt;
        const std::string rest = text.substr(comma + 1);
        const double end = std::stod(rest, &used);
        if (used != rest.size()) return std::nullopt;
        return ClipRange{start, end};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<int> parseCount(std::string_view text, int minimum) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < minimum) return std::nullopt;
    return value;
}

// None for arguments that do not fit the usage line.
std::optional<Options> parseArguments(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view flag = argv[i];
        if (flag == "--linear" || flag == "--fold") {
            (flag == "--linear" ? options.linear : options.fold) = true;
            continue;
        }
        if (i + 1 >= argc) return std::nullopt;
        const std::string value = argv[++i];
        if (flag == "--in") {
            options.input = value;
        } else if (flag == "--out") {
            options.output = value;
        } else if (flag == "--grade") {
            options.grade = value;
        } else if (flag == "--cube") {
            const auto equals = value.find('=');
            if (equals == std::string::npos || equals == 0 || equals + 1 == value.size()) return std::nullopt;
            options.cubes.emplace_back(value.substr(0, equals), value.substr(equals + 1));
        } else if (flag == "--long-edge") {
            auto edge = parseCount(value, 0);
            if (!edge) return std::nullopt;
            options.longEdge = *edge;
        } else if (flag == "--trim") {
            options.trim = parseTrim(value);
            if (!options.trim) return std::nullopt;
        } else if (flag == "--repeat") {
            auto repeat = parseCount(value, 1);
            if (!repeat) return std::nullopt;
            options.repeat = *repeat;
        } else {
            return std::nullopt;
        }
    }
    if (options.input.empty() || options.output.empty()) return std::nullopt;
    return options;
}

// A file URL for a path given on the command line, relative to the working folder.
Url fileUrl(const std::string& path) {
    return Url::fromFilePath(std::filesystem::absolute(path).lexically_normal().string());
}

Grade readGrade(const std::string& path) {
    const std::string message = "Choose a grade file in JSON smaller than 1 MB.";
    const std::vector<std::uint8_t> bytes = readBoundedFile(fileUrl(path), kGradeFileLimit, message);
    try {
        return decodeJson<Grade>(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const JsonDecodeError&) {
    }
    throw Problem("The grade file doesn’t hold a grade. Check its JSON.");
}

Engine::CubeLibrary readCubes(const Options& options) {
    Engine::CubeLibrary cubes(builtInCameraCubes().begin(), builtInCameraCubes().end());
    cubes.insert_or_assign("Winter", Cube::loadWinter(fileUrl(std::string(KELMO_RESOURCES) + "/Winter.rgba")));
    for (const auto& [name, file] : options.cubes) cubes.insert_or_assign(name, Cube::load(fileUrl(file)));
    return cubes;
}

double cpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Writes the timed render itself (--linear, --fold) as a TIFF, never over a file.
void writeRender(const pixel::Bitmap& result, const Options& options) {
    const Url target = fileUrl(options.output);
    const std::string extension = lowercaseExtension(target.path());
    if (extension != "tif" && extension != "tiff") throw Problem(Engine::kUnsupportedFormatMessage);
    struct stat existing {};
    if (::stat(target.path().c_str(), &existing) == 0) throw Problem(Engine::kTargetExistsMessage);
    StagedWrite write{target, stagedMediaName(target), kExportCollisionMessage};
    write.write = [&](const StagedFile& file) {
        const FileDescriptor out(
            ::openat(file.folder, file.name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        const StillEncoding encoding{StillFileType::tiff,
                                     standardProfile(options.linear ? StandardProfile::linearSRGB : StandardProfile::sRGB)};
        if (!out || !encodeStill(result, encoding, out.get()) || ::fsync(out.get()) != 0)
            throw Problem(Engine::kCouldNotSaveImageMessage);
    };
    runStagedWrite(write, CancellationToken::none());
}

// Exports a clip through the export driver with the movie writer the application uses.
int runMovie(const Options& options, const Grade& grade, const Engine::CubeLibrary& cubes) {
    Frame frame;
    frame.url = fileUrl(options.input);
    frame.grade = grade;
    frame.trim = options.trim;
    const MovieDeliveryFormat format =
        lowercaseExtension(options.output) == "mp4" ? MovieDeliveryFormat::mp4 : MovieDeliveryFormat::mov;
    const LongEdge edge =
        clampLongEdge(options.longEdge > 0 ? LongEdge(options.longEdge) : std::nullopt, format);
    Engine::MovieExportReport report;
    Engine::MovieExportOptions movieOptions;
    movieOptions.done = [&report](const Engine::MovieExportReport& done) { report = done; };
    const std::shared_ptr<Heartbeat> heartbeat = Heartbeat::make();
    Engine::exportStillOrMovie(
        frame, fileUrl(options.output), cubes, edge, *heartbeat, {}, CancellationToken::none(),
        [&movieOptions](const Frame& item, const MediaAsset& clip, const StagedFile& file,
                        const Engine::CubeLibrary& library, LongEdge longEdge, Heartbeat& beat,
                        const std::function<void(double)>& progress, const CancellationToken& cancel) {
            Engine::writeMovie(item, clip, file, library, longEdge, beat, progress, cancel, movieOptions);
        });
    const nlohmann::ordered_json line = {{"output_width", report.width},
                                         {"output_height", report.height},
                                         {"format", format == MovieDeliveryFormat::mp4 ? "MP4" : "MOV"},
                                         {"frames", report.frames},
                                         {"seconds", report.seconds},
                                         {"video", report.video},
                                         {"audio", report.audio}};
    std::printf("%s\n", line.dump().c_str());
    return 0;
}

struct Timings {
    std::vector<double> wall, cpu;
};

// Times `step` `repeat` times (wall and process-CPU milliseconds).
template <typename Step>
Timings timed(int repeat, const Step& step) {
    Timings t;
    for (int i = 0; i < repeat; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = cpuMilliseconds();
        step(i);
        t.cpu.push_back(cpuMilliseconds() - cpuStart);
        t.wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return t;
}

// A folder of the harness's own beside the output, for the exports that are timed
// before the last one; removed with what it holds when the run ends.
class ScratchExports {
public:
    explicit ScratchExports(const Url& target) {
        std::string pattern = std::filesystem::path(target.path()).parent_path().string() + "/.kelmo-render-XXXXXX";
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ScratchExports() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    ScratchExports(const ScratchExports&) = delete;
    ScratchExports& operator=(const ScratchExports&) = delete;

    // The target of timed run `index` (each its own name, so none is ever replaced).
    Url target(int index, const Url& final) const {
        if (path_.empty()) throw Problem(Engine::kCouldNotSaveImageMessage);
        return Url::fromFilePath(path_ + "/" + std::to_string(index) + "." + lowercaseExtension(final.path()));
    }

private:
    std::string path_;
};

int run(const Options& options) {
    const Grade grade = options.grade ? readGrade(*options.grade) : Grade();
    const Engine::CubeLibrary cubes = readCubes(options);
    if (isClipFile(options.input)) return runMovie(options, grade, cubes);
    Frame frame;
    frame.url = fileUrl(options.input);
    frame.grade = grade;
    // At full size a still's source stays undecoded until it is drawn: developing it
    // here only tells the developed size and the road the grade takes.
    const Source source = Engine::loadSource(frame, 0, 0);
    const bool render = options.linear || options.fold;
    const Engine::Folding folding = options.fold ? Engine::Folding::always : Engine::Folding::never;
    const auto developed = [&](Engine::DevelopReport* report) {
        const pixel::Image image =
            Engine::develop(source.image, grade, cubes, source.frames, std::nullopt, source.time, folding, report);
        const pixel::Rect extent = image.extent();
        if (extent.isEmpty() || extent.isInfinite()) throw Problem("The grade leaves no picture to write.");
        return image;
    };
    Engine::DevelopReport report;
    const pixel::Rect extent = developed(&report).extent();
    const int width = int(std::lround(extent.width)), height = int(std::lround(extent.height));

    Timings timings;
    std::string written;
    if (render) {
        // The develop chain and one render of the whole picture, timed: what --linear
        // and --fold write.
        const pixel::PixelFormat format = options.linear ? pixel::PixelFormat::RGBAf : pixel::PixelFormat::RGBA16;
        const pixel::ColorSpace& space =
            options.linear ? pixel::ColorSpace::extendedLinearSRGB() : pixel::ColorSpace::sRGB();
        pixel::Bitmap result(width, height, format);
        timings = timed(options.repeat, [&](int) {
            Engine::rasterContext().render(developed(nullptr), extent, result.data(), result.rowBytes(), format, space);
        });
        writeRender(result, options);
        written = options.linear ? "32-bit float TIFF" : std::string(label(StillFormat::tiff16));
    } else {
        // The export itself, timed whole (load, develop, render strip by strip, encode,
        // read back, move into place), as exporting the shot runs it: the earlier runs
        // into a folder of the harness's own, the last to the output. A taken output is
        // refused before any run.
        const Url target = fileUrl(options.output);
        struct stat existing {};
        if (::stat(target.path().c_str(), &existing) == 0) throw Problem(Engine::kTargetExistsMessage);
        const LongEdge edge = options.longEdge > 0 ? LongEdge(options.longEdge) : std::nullopt;
        const ScratchExports scratch(target);
        timings = timed(options.repeat, [&](int i) {
            const std::shared_ptr<Heartbeat> heartbeat = Heartbeat::make();
            const bool last = i + 1 == options.repeat;
            Engine::exportStillOrMovie(frame, last ? target : scratch.target(i, target), cubes, edge, *heartbeat, {});
        });
        const bool tiff = lowercaseExtension(options.output).starts_with("tif");
        written = label(tiff ? StillFormat::tiff16 : StillFormat::jpeg);
    }
    const StillInfo output = readStillInfo(fileUrl(options.output));
    const nlohmann::ordered_json line = {{"width", width},
                                         {"height", height},
                                         {"develop_ms_median", median(timings.wall)},
                                         {"develop_cpu_ms_median", median(timings.cpu)},
                                         {"path", report.folded ? "folded" : "steps"},
                                         {"kernels", pixel::kernels::levelName(pixel::kernels::level())},
                                         {"cube_lookup", pixel::kernels::cubePathName(pixel::kernels::cubePath())},
                                         {"output_width", output.width},
                                         {"output_height", output.height},
                                         {"format", written}};
    std::printf("%s\n", line.dump().c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    kelmo::limitRetainedMemory();  // the allocator the application exports with
    const std::optional<Options> options = parseArguments(argc, argv);
    if (!options) {
        std::fprintf(stderr, "%.*s\n", int(kUsage.size()), kUsage.data());
        return 1;
    }
    try {
        return run(*options);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
}
