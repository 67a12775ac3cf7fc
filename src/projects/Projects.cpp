#include "projects/Projects.h"

#include <sys/stat.h>

#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "engine/cubes/Cube.h"
#include "platform/core/Problem.h"
#include "platform/files/AtomicFile.h"
#include "projects/ProjectMessages.h"
#include "projects/ProjectNames.h"
#include "projects/ProjectValidation.h"
#include "records/JsonFields.h"

namespace kelmo {

namespace {

constexpr auto kFields = std::make_tuple(field("version", &SavedShoot::version), field("shoot", &SavedShoot::shoot));

// What the encoder's failure reads to the user (the record held a value that has no
// JSON form, such as a number that is not finite).
constexpr std::string_view kNotEncodable = "The data couldn’t be written because it isn’t in the correct format.";

Problem problem(std::string_view message) { return Problem(std::string(message)); }

// The path of a file URL with "." components and repeated slashes removed.
std::string standardizedPath(const Url& url) { return standardizedFileURL(url).path(); }

// Tells whether a linked file is the project's target once links are resolved. When
// the target exists, a file is the target exactly when it is the same file (one
// status read per file instead of resolving every folder of its path); when it does
// not exist yet, only a link can lead there.
class TargetTest {
public:
    explicit TargetTest(std::string target) : target_(std::move(target)) {
        struct stat info {};
        if (::stat(target_.c_str(), &info) == 0) identity_ = {info.st_dev, info.st_ino};
    }

    bool matches(const Url& url) const {
        const std::string path = standardizedPath(url);
        if (path == target_) return true;
        struct stat info {};
        if (identity_) return ::stat(path.c_str(), &info) == 0 && identity_ == std::pair{info.st_dev, info.st_ino};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return false;
        return resolvedPath(path) == target_;
    }

private:
    std::string target_;
    std::optional<std::pair<dev_t, ino_t>> identity_;
};

void refuseOwnFiles(const Session& shoot, const std::string& target) {
    const TargetTest test(target);
    const Problem refusal = problem(messages::kChooseNewProjectFile);
    for (const auto& item : shoot.items)
        if (test.matches(item.url)) throw refusal;
    for (const auto& [name, file] : shoot.luts)
        if (test.matches(file)) throw refusal;
    if (shoot.audioMix)
        for (const auto& sound : shoot.audioMix->sounds)
            if (test.matches(sound.source)) throw refusal;
}

bool existsOnDisk(const Url& url) {
    struct stat info {};
    return ::stat(url.path().c_str(), &info) == 0;
}

}  // namespace

void writeJson(JsonWriter& out, const SavedShoot& s) { writeFields(out, s, kFields); }
void readJson(JsonValue in, SavedShoot& s) { readFields(in, s, kFields); }

bool isEmptySession(const Session& session) { return session == Session{}; }

LUTTable usedLUTs(const Session& document) {
    LUTTable used;
    if (document.luts.empty()) return used;
    // Grades share a few names: each distinct spelling is looked up once.
    std::unordered_set<std::string_view> names;
    for (const auto& item : document.items)
        for (const Grade* grade : {&item.grade, item.alternate ? &*item.alternate : nullptr}) {
            if (!grade) continue;
            names.insert(grade->look);
            if (grade->camera) names.insert(*grade->camera);
        }
    for (const auto name : names)
        if (auto found = document.luts.find(name); found != document.luts.end()) used.insert(*found);
    return used;
}

SavedShoot savedShootVersion(Session document) {
    document.luts = usedLUTs(document);

    SavedShoot saved;
    if (document.items.empty()) {
        saved.version = 2;
    } else {
        bool moves = false;
        if (document.timeline)
            for (const auto& cut : *document.timeline) moves = moves || cut.motion.has_value();
        saved.version = document.canvas || moves ? 3 : 1;
    }
    saved.shoot = std::move(document);
    return saved;
}

void writeSavedShoot(const SavedShoot& saved, const Url& url, bool createNew,
                     const std::optional<ProjectRevision>& expected) {
    if (!isSafeLocalFileURL(url)) throw problem(messages::kChooseLocalProject);
    checkSavedShootLimits(saved);

    const std::string path = url.path();
    const std::string target = resolvedPath(path).value_or(standardizedPath(url));
    if (!isProjectFileName(target)) throw problem(messages::kChooseNewProjectFile);
    if (saved.shoot.items.empty() && !isEmptySession(saved.shoot)) throw problem(messages::kChooseNewProjectFile);
    refuseOwnFiles(saved.shoot, target);

    std::string bytes;
    try {
        bytes = encodeJson(saved);
    } catch (const JsonEncodeError&) {
        throw problem(kNotEncodable);
    }
    if (static_cast<std::int64_t>(bytes.size()) > kProjectByteLimit) throw problem(messages::kTooLargeToSave);
    if (expected && readProjectRevision(url) != *expected) throw problem(messages::kChangedOutside);

    writeFileAtomically(path, bytes, createNew ? FileWriteMode::createNew : FileWriteMode::replace);
}

SavedShoot readSavedShoot(const Url& url, const LUTTable& existingLUTs) {
    const auto bytes = readBoundedFile(url, kProjectByteLimit, std::string(messages::kChooseValidProject));
    SavedShoot saved;
    try {
        saved = decodeJson<SavedShoot>(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const JsonDecodeError&) {
        throw problem(messages::kChooseValidProject);  // the decoder's own words never reach the user
    }
    const bool shots = !saved.shoot.items.empty();
    const bool versionHolds = (saved.version == 1 || saved.version == 3) ? shots
                              : saved.version == 2                      ? isEmptySession(saved.shoot)
                                                                        : false;
    if (!versionHolds) throw problem(messages::kChooseValidProject);
    return validateSavedShoot(std::move(saved), existingLUTs);
}

void requireReadableFile(const Url& url, const ReadableTest& readable) {
    const std::string path = url.path();
    struct stat info {};
    // Followed through links, as every reader of the file does.
    if (readable(path) && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return;
    throw Problem("Restore " + url.lastPathComponent() + " in " + url.deletingLastPathComponent().path() +
                  " and open this shoot again.");
}

LoadedShoot loadSavedShootLUTs(SavedShoot saved, const LUTTable& existingLUTs, const ReadableTest& readable) {
    const Session& shoot = saved.shoot;
    for (const auto& item : shoot.items) requireReadableFile(item.url, readable);
    if (shoot.audioMix) {
        std::unordered_set<Url> seen;
        for (const auto& sound : shoot.audioMix->sounds) {
            if (!seen.insert(sound.source).second) continue;
            // A missing sound is offered for reconnecting later; an unreadable one stops the open.
            if (existsOnDisk(sound.source)) requireReadableFile(sound.source, readable);
        }
    }

    LoadedShoot loaded;
    std::unordered_map<Url, Cube> byFile;
    for (const auto& [name, file] : shoot.luts) {
        auto found = byFile.find(file);
        if (found == byFile.end()) {
            requireReadableFile(file, readable);
            found = byFile.emplace(file, Cube::load(file)).first;
        }
        loaded.cubes.insert_or_assign(name, found->second);
    }

    loaded.document = std::move(saved.shoot);
    for (const auto& [name, file] : existingLUTs) loaded.document.luts.emplace(name, file);  // the project's own stays
    return loaded;
}

}  // namespace kelmo
