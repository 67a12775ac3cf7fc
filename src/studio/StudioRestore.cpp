// The working-set record in the user defaults, the start-up restore, and the recent
// projects: a restart never loses the set the user was working on.
#include <QCoreApplication>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "records/Uuid.h"
#include "projects/Recovery.h"
#include "records/JsonCoding.h"
#include "studio/Studio.h"

namespace kelmo {

namespace {
constexpr std::size_t kRecentLimit = 8;
constexpr std::size_t kBackgroundEncodingSize = 299;

std::optional<std::string> encodeRecord(const Recovery& record) {
    try {
        return encodeJson(record);
    } catch (const std::exception&) {
        return std::nullopt;  // a value that cannot be written keeps the last good record
    }
}
}  // namespace

bool Studio::hasUnsavedChanges() {
    if (!hasContent()) return false;
    const ProjectFile* file = project_.get();
    if (cachedDirty_ && std::get<0>(*cachedDirty_) == file && std::get<1>(*cachedDirty_) == file->snapshotID)
        return std::get<2>(*cachedDirty_);
    const bool dirty = !file->savedItems || *file->savedItems != album_.items || file->savedTimeline != album_.timeline ||
                       file->savedMix != album_.audioMix || file->savedCanvas != album_.canvas;
    cachedDirty_ = std::make_tuple(file, file->snapshotID, dirty);
    return dirty;
}

void Studio::persistWorkingSet(bool force, bool allowBackground) {
    saveItem_.cancel();
    const std::uint64_t generation = ++recoveryGeneration_;
    if (!started_ || !environment_.persist || !environment_.defaults) return;
    if (!force && project_->needsResume) return;  // a restored set keeps its record until continued
    Recovery record;
    record.session = album_;
    record.projectURL = project_->url;
    record.modified = project_->modified;
    record.revision = project_->revision;
    record.saveFailure = project_->saveFailure;
    record.hasEdits = hasUnsavedChanges();
    const bool large = album_.items.size() > kBackgroundEncodingSize ||
                       (album_.timeline && album_.timeline->size() > kBackgroundEncodingSize);
    if (allowBackground && large) {
        auto alive = this->alive();
        auxiliary_->post([this, alive, generation, record = std::move(record)] {
            auto data = encodeRecord(record);
            main().post([this, alive, generation, data = std::move(data)] {
                if (alive.expired() || generation != recoveryGeneration_ || !data) return;
                environment_.defaults->setData(kStoreKey, *data);
            });
        });
        return;
    }
    if (auto data = encodeRecord(record)) environment_.defaults->setData(kStoreKey, *data);
}

void Studio::rememberRecentProject(const Url& url) {
    std::vector<Url> list{url};
    for (const auto& entry : recentProjects_)
        if (entry != url && list.size() < kRecentLimit) list.push_back(entry);
    setRecentProjects(list);
    if (!environment_.persist || !environment_.defaults) return;
    nlohmann::json paths = nlohmann::json::array();
    for (const auto& entry : list) paths.push_back(entry.path());
    environment_.defaults->setData(kRecentKey, paths.dump());
}

void Studio::restoreWorkingSet() {
    if (started_) return;
    started_ = true;
    if (auto* app = QCoreApplication::instance()) {
        auto alive = this->alive();
        // Quitting writes the working set once more, at once.
        QObject::connect(app, &QCoreApplication::aboutToQuit, this, [this, alive] {
            if (!alive.expired()) persistWorkingSet(false, false);
        });
    }

    const auto winter = std::filesystem::path(environment_.resources) / "Winter.rgba";
    std::error_code error;
    if (environment_.resources.empty() || !std::filesystem::is_regular_file(winter, error)) {
        setIssue("The bundled Winter look could not be found.");
    } else {
        try {
            editLibrary().insert_or_assign("Winter", Cube::loadWinter(Url::fromFilePath(winter.string())));
            ++libraryRevision_;
        } catch (const std::exception& failure) {
            setIssue(std::string(failure.what()));
        }
    }
    setHomeRequested(true);
    if (!environment_.persist || !environment_.defaults) return;

    std::vector<Url> recents;
    if (auto stored = environment_.defaults->data(kRecentKey)) {
        auto paths = nlohmann::json::parse(*stored, nullptr, false);
        if (paths.is_array())
            for (const auto& path : paths)
                if (path.is_string() && !path.get<std::string>().empty() && path.get<std::string>()[0] == '/')
                    recents.push_back(Url::fromFilePath(path.get<std::string>()));
    }
    setRecentProjects(std::move(recents));

    auto stored = environment_.defaults->data(kStoreKey);
    if (!stored) return;
    Recovery record;
    try {
        record = decodeJson<Recovery>(*stored);
    } catch (const std::exception&) {
        environment_.defaults->setData(std::string(kStoreKey) + ".unreadable." + Uuid::random().string(), *stored);
        setIssue("Kelmo could not read the previous set. A recovery copy was kept in computer preferences.");
        return;
    }
    replaceSession(record.session);
    auto file = ProjectFile::make();
    file->url = record.projectURL;
    file->modified = record.modified;
    if (record.hasEdits == false) file->savedItems = record.session.items.toVector();
    file->savedTimeline = record.session.timeline;
    file->savedMix = record.session.audioMix;
    file->savedCanvas = record.session.canvas;
    file->revision = record.revision;
    file->saveFailure = record.saveFailure;
    file->needsResume = true;
    setProject(std::move(file));
}

}  // namespace kelmo
