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

void Studio::persistWorkingSet(bool force, bool allowBackground) {
    saveItem_.cancel();
    // A newer write makes every older one that has not stored its record yet stale.
    const std::uint64_t generation = ++*recoveryGeneration_;
    if (!started_ || !environment_.persist || !environment_.defaults) return;
    if (!force && project_->needsResume) return;  // a restored set keeps its record until continued
    // The record shares its shots with the document: building it copies none of them.
    Recovery record;
    record.session = album_;
    record.projectURL = project_->url;
    record.modified = project_->modified;
    record.revision = project_->revision;
    record.saveFailure = project_->saveFailure;
    record.hasEdits = hasUnsavedChanges();
    UserDefaults* defaults = environment_.defaults;
    if (!allowBackground) {
        auto data = encodeRecord(record);
        // An older record still being stored in the background must not land after this one.
        waitForRecordStores();
        if (data) defaults->setData(kStoreKey, *data);
        return;
    }
    // Storing goes to the disk (a flush, megabytes for a large set): never on the main
    // thread when the caller allows the background. A large set is encoded there too.
    const bool large = album_.items.size() > kBackgroundEncodingSize ||
                       (album_.timeline && album_.timeline->size() > kBackgroundEncodingSize);
    std::optional<std::string> data;
    if (!large) {
        data = encodeRecord(record);
        if (!data) return;
    }
    recordStores_.run(recordWrites(), [defaults, latest = recoveryGeneration_, generation, data = std::move(data),
                                        record = large ? std::optional<Recovery>(std::move(record)) : std::nullopt] {
        if (latest->load() != generation) return;
        const auto bytes = data ? data : encodeRecord(*record);
        if (bytes && latest->load() == generation) defaults->setData(kStoreKey, *bytes);
    });
}

void Studio::waitForRecordStores() { recordStores_.wait(); }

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
        // Quitting writes what is pending to the project and the working set, at once.
        QObject::connect(app, &QCoreApplication::aboutToQuit, this, [this, alive] {
            if (!alive.expired()) flushOnTerminate();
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
        setIssue("Kelmo could not read the previous set. A recovery copy was kept in Kelmo’s settings.");
        return;
    }
    replaceSession(record.session);
    auto file = ProjectFile::make();
    file->url = record.projectURL;
    file->modified = record.modified;
    if (record.hasEdits == false) file->savedItems = record.session.items;
    file->savedTimeline = record.session.timeline;
    file->savedMix = record.session.audioMix;
    file->savedCanvas = record.session.canvas;
    file->revision = record.revision;
    file->saveFailure = record.saveFailure;
    file->needsResume = true;
    setProject(std::move(file));
}

}  // namespace kelmo
