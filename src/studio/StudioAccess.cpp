// File access: grants kept for what the user handed over, regained when a set is
// continued or a project opens, the access panels, and the relink of moved
// originals before an opened document is installed, asked through the dialogs.
#include "projects/FileAccess.h"
#include "projects/RelinkOriginals.h"
#include "projects/RelinkTexts.h"
#include "studio/Studio.h"

namespace kelmo {

namespace {

// The store of a studio without one: it keeps and restores nothing, so the user is
// still asked but no answer outlives the run.
FileAccess& storeOf(const StudioEnvironment& environment) {
    static FileAccess none{std::filesystem::path{}};
    return environment.fileAccess ? *environment.fileAccess : none;
}

}  // namespace

OpenPanelRunner openPanelRunner(ProjectDialogs* dialogs) {
    return [dialogs](const OpenPanel& panel) -> std::vector<Url> {
        if (!dialogs) throw Cancelled{};
        return dialogs->choose(panel);
    };
}

OriginalRelink::Dialogs relinkDialogs(ProjectDialogs* dialogs) {
    OriginalRelink::Dialogs relink;
    relink.askFolder = [dialogs](const OriginalRelink::Request& request) {
        if (!dialogs) throw Cancelled{};
        const std::vector<Url> chosen = dialogs->choose(originalsFolderPanel(request));
        if (chosen.empty()) throw Cancelled{};
        return chosen.front();
    };
    relink.review = [dialogs](const OriginalRelink::Request& request, const Url& chosen) {
        if (!dialogs) throw Cancelled{};
        const RelinkReview review = relinkReview(request, chosen);
        Alert alert{review.message, review.information, {review.confirm, review.cancel}, 1, std::nullopt,
                    review.details, review.detailsLabel};
        if (dialogs->ask(alert) != 0) throw Cancelled{};
    };
    relink.reportProblem = [dialogs](const std::exception_ptr& error) {
        if (!dialogs) throw Cancelled{};
        const FolderProblemAlert problem = folderProblemAlert(error);
        if (dialogs->ask(Alert{problem.message, problem.information, {problem.retry, problem.cancel}, 1}) != 0)
            throw Cancelled{};
    };
    return relink;
}

void Studio::rememberFileAccess(const std::vector<Url>& urls, bool writable) const {
    if (environment_.fileAccess) environment_.fileAccess->rememberFileAccess(urls, writable);
}

void Studio::restoreFileAccess(const Url& url, bool writable) {
    if (environment_.fileAccess) environment_.fileAccess->restoreFileAccess(url, writable);
}

void Studio::stopAllFileAccess() {
    if (environment_.fileAccess) environment_.fileAccess->stopAllFileAccess();
}

void Studio::askOriginalsAccess(const Session& document) {
    storeOf(environment_).askOriginalsAccess(document, openPanelRunner(environment_.dialogs), readableTest());
}

std::optional<Url> Studio::grantLUTFolderAccess(bool downloads, bool ask) {
    // Without persistent defaults a chosen folder still counts for this run.
    MemoryUserDefaults transient;
    UserDefaults& defaults = environment_.persist && environment_.defaults ? *environment_.defaults : transient;
    return storeOf(environment_).grantLUTFolderAccess(downloads, ask, defaults, openPanelRunner(environment_.dialogs),
                                                      readableTest());
}

void Studio::relinkOriginals(Session document, std::function<void(TaskOutcome<Session>)> done) {
    RelinkEnvironment relink;
    relink.main = &main();
    relink.access = &storeOf(environment_);
    relink.dialogs = relinkDialogs(environment_.dialogs);
    relink.panel = openPanelRunner(environment_.dialogs);
    relink.readable = readableTest();
    auto alive = this->alive();
    holdTask(LongTask::start<Session>(
        main(), CancellationToken(),
        [document = std::move(document), relink](const CancellationToken& cancel) {
            return kelmo::relinkOriginals(document, relink, cancel);
        },
        [alive, done = std::move(done)](TaskOutcome<Session> outcome) {
            if (alive.expired()) return;
            done(std::move(outcome));
        }));
}

}  // namespace kelmo
