#include "engine/cubes/Cube.h"

#include "engine/cubes/CubeReader.h"
#include "platform/core/Problem.h"
#include "platform/files/RegularFile.h"
#include "platform/files/SafeFile.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace kelmo {
namespace {

// The system's own reason for a failed read, as a sentence.
[[noreturn]] void failRead(int error) {
    throw Problem("The built-in Winter look could not be read: " + std::string(std::strerror(error)) + ".");
}

}  // namespace

Cube Cube::load(const Url& url) {
    const std::string message(kCubeFileRefused);
    // A URL relative to a base is read by its resolved form.
    const auto absolute = url.hasBase() ? Url::parse(url.string()) : std::optional<Url>(url);
    if (!absolute) throw Problem(message);
    const std::vector<std::uint8_t> bytes = readBoundedFile(*absolute, kCubeFileLimit, message);
    return cubeFromText(bytes);
}

Cube Cube::loadWinter(const Url& url) {
    // The program's own resource, so a link to it is followed.
    int error = 0;
    const std::optional<RegularFile> file = RegularFile::open(url.path(), RegularFile::Links::follow, &error);
    if (!file && error != 0) failRead(error);
    if (!file || file->size() != std::int64_t(kWinterBytes)) throw Problem(std::string(kWinterIncomplete));

    // The lattice is read straight into its final buffer, bytes as they are; a spare
    // byte read after it reveals a file that grew while it was read, which is not
    // the resource that was sized.
    auto lattice = std::make_shared<CubeLattice>(kWinterBytes / sizeof(float));
    const std::int64_t got = file->readAt(0, lattice->data(), kWinterBytes);
    if (got < 0) failRead(errno);
    char extra;
    if (got != std::int64_t(kWinterBytes) || file->readAt(kWinterBytes, &extra, 1) > 0)
        throw Problem(std::string(kWinterIncomplete));

    Cube cube;
    cube.dimension = kMaxDimension;
    cube.data = std::move(lattice);
    return cube;
}

}  // namespace kelmo
