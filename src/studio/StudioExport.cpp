// Export runs: the checks before a run starts, one file at a time written off the
// main thread and watched by its heartbeat, the judgement of every file as saved,
// failed, unavailable or unfinished, the overall progress, the report and the retry.
#include "studio/Studio.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "records/FileKinds.h"

namespace kelmo {

namespace {

constexpr const char* kProjectChangedMessage = "The project changed. Start a new export to choose its destination.";
constexpr const char* kRawStillLoadingMessage = "Some RAW photos are still loading.";
constexpr const char* kUnpreparedRawMessage = " \u2014 This RAW could not be prepared. Use Add to reopen it, then export again.";

std::string failureLine(const Frame& item, const std::string& sentence) {
    return item.url.lastPathComponent() + " \u2014 " + sentence;
}

}  // namespace

// Whether one file has been moved into its final place, as its progress said.
struct ExportPublication {
    std::mutex lock;
    bool saved = false;
};

struct Studio::ExportFile {
    std::size_t index = 0;
    Frame item;
    Url target;
    std::shared_ptr<ExportPublication> publication = std::make_shared<ExportPublication>();
    CancellationToken writer;    // the writer's own token: the watchdog and the run stop it
    CancellationToken watching;  // ends the watchdog
    // The first outcome wins: the writer's end (done or failed), the watchdog's stall,
    // or the run's cancellation (an end without a value).
    enum class Outcome { pending, done, failed, ended };
    Outcome first = Outcome::pending;
    std::exception_ptr error;
    bool stalled = false;
};

struct Studio::ExportRun {
    std::vector<Frame> items;
    std::shared_ptr<const Engine::CubeLibrary> library;
    Url folder;
    StillFormat format = StillFormat::jpeg;
    ExportSizing sizing;
    std::optional<Url> project;
    std::vector<Url> previous;
    CancellationToken token;
    std::size_t next = 0;
    std::vector<Url> saved;
    std::vector<Frame> failed;
    std::vector<std::string> messages;
    std::size_t unavailable = 0;
    std::shared_ptr<ExportFile> current;
};

ShotList Studio::exportScope() const {
    switch (view_.scope()) {
        case ExportScope::current:
            if (album_.items.empty()) return {};
            return album_.items.slice(selectedIndex(), 1);
        case ExportScope::selection:
            if (!view_.choosing()) return {};
            return album_.items.filtered([&](const Frame& item) { return view_.marked().contains(item.url); });
        case ExportScope::picks:
            return album_.items.filtered([](const Frame& item) { return item.flag == ShotFlag::pick; });
        case ExportScope::entireSet: return album_.items;
    }
    return {};
}

void Studio::startExport(std::vector<Frame> items, Url folder, StillFormat format, ExportSizing sizing,
                         std::vector<Url> previous) {
    if (items.empty() || busy_ || importingLooks_) return;
    const std::optional<Url> projectURL = project_->url;
    if (receipt_ && receipt_->project != projectURL) {
        setIssue(kProjectChangedMessage);
        return;
    }
    if (std::any_of(items.begin(), items.end(),
                    [this](const Frame& item) { return item.needsBalance && !failures_.contains(item.url); })) {
        setIssue(kRawStillLoadingMessage);
        return;
    }
    if (std::any_of(items.begin(), items.end(), [this](const Frame& item) { return isMissingLUT(item); })) {
        setIssue(std::string(Engine::kMissingLUTMessage));
        return;
    }
    auto run = std::make_shared<ExportRun>();
    run->items = std::move(items);
    run->library = library_;
    run->folder = std::move(folder);
    run->format = format;
    run->sizing = sizing;
    run->project = projectURL;
    run->previous = std::move(previous);
    ++deliveryToken_;
    run->token = beginOperation("Preparing\u2026");
    setFileProgress(0.0);
    // A cancellation ends the wait for the file in hand at once. The token keeps its
    // callback until it is cancelled, so the callback holds the run only weakly.
    auto alive = this->alive();
    run->token.onCancel([this, alive, weak = std::weak_ptr<ExportRun>(run)] {
        main().post([this, alive, weak] {
            const std::shared_ptr<ExportRun> run = weak.lock();
            if (alive.expired() || !run || !run->current) return;
            const std::shared_ptr<ExportFile> file = run->current;
            if (file->first == ExportFile::Outcome::pending) {
                file->first = ExportFile::Outcome::ended;
                exportFileOutcome(run, file);
            }
        });
    });
    main().post([this, alive, run] {
        if (!alive.expired()) continueExport(run);
    });
}

void Studio::continueExport(std::shared_ptr<ExportRun> run) {
    const std::size_t n = run->items.size();
    while (run->next < n) {
        if (run->token.isCancelled()) break;
        const std::size_t index = run->next++;
        const Frame& item = run->items[index];
        if (item.needsBalance) {
            run->messages.push_back(item.url.lastPathComponent() + kUnpreparedRawMessage);
            ++run->unavailable;
            continue;
        }
        ++deliveryToken_;
        setBusy("Exporting " + std::to_string(index + 1) + " of " + std::to_string(n));
        setActiveName(item.url.lastPathComponent());
        setFileProgress(double(index) / double(n));
        startExportFile(run, index);
        if (run->current) return;  // its outcome goes on with the run
    }
    finishExport(run);
}

void Studio::startExportFile(std::shared_ptr<ExportRun> run, std::size_t index) {
    const Frame& item = run->items[index];
    const bool clip = isClipFile(item.url.path());
    const std::string extension(clip ? rawValue(run->sizing.movieFormat) : fileExtension(run->format));
    Url target;
    try {
        target = uniqueExportURL(run->folder, exportOutputName(item.url), extension, environment_.writable);
    } catch (const std::exception& failure) {
        run->failed.push_back(item);
        run->messages.push_back(failureLine(item, failure.what()));
        return;
    }
    const LongEdge edge = clip ? clampLongEdge(run->sizing.videoLongEdge, run->sizing.movieFormat)
                               : run->sizing.photoLongEdge;
    // Cancelled meanwhile: the file ends before it starts, and stays unfinished.
    if (run->token.isCancelled()) return;

    auto file = std::make_shared<ExportFile>();
    file->index = index;
    file->item = item;
    file->target = target;
    run->current = file;
    const std::shared_ptr<Heartbeat> heartbeat = Heartbeat::make(main().clock());

    // The progress of this file, on the writer's thread: a report of exactly 1 means
    // the file is in place. The overall progress is applied on the main thread, as a
    // running maximum, while the file is still the one in hand.
    auto alive = this->alive();
    const std::uint64_t token = deliveryToken_;
    const double count = double(run->items.size());
    MainExecutor* mainThread = &main();
    std::function<void(double)> progress = [this, alive, mainThread, publication = file->publication, token, index,
                                            count](double value) {
        if (value == 1.0) {
            std::lock_guard guard(publication->lock);
            publication->saved = true;
        }
        mainThread->post([this, alive, token, index, count, value] {
            if (alive.expired() || deliveryToken_ != token || !std::isfinite(value)) return;
            const double overall = (std::clamp(value, 0.0, 1.0) + double(index)) / count;
            setFileProgress(std::max(fileProgress_.value_or(0.0), overall));
        });
    };

    auto driver = environment_.exportFile;
    if (!driver)
        driver = [](const Frame& item, const Url& target, const Engine::CubeLibrary& library, LongEdge edge,
                    Heartbeat& beat, const std::function<void(double)>& report, const CancellationToken& cancel) {
            Engine::exportStillOrMovie(item, target, library, edge, beat, report, cancel);
        };
    holdTask(LongTask::start<bool>(
        main(), file->writer,
        [driver, item = file->item, target, library = run->library, edge, heartbeat,
         progress](const CancellationToken& cancel) {
            driver(item, target, *library, edge, *heartbeat, progress, cancel);
            return true;
        },
        [this, alive, run, file](TaskOutcome<bool> outcome) {
            // A writer stopped by the run or the watchdog ends here in its own time, its
            // file already judged and its staged files gone with it.
            if (alive.expired() || file->first != ExportFile::Outcome::pending) return;
            file->first = outcome.value ? ExportFile::Outcome::done : ExportFile::Outcome::failed;
            file->error = outcome.error;
            exportFileOutcome(run, file);
        }));
    heartbeat->watch(
        main(), file->writer,
        [this, alive, run, file](const Problem& stall) {
            if (alive.expired()) return;
            file->stalled = true;
            if (file->first != ExportFile::Outcome::pending) return;
            file->first = ExportFile::Outcome::failed;
            file->error = std::make_exception_ptr(stall);
            exportFileOutcome(run, file);
        },
        file->watching);
}

void Studio::exportFileOutcome(std::shared_ptr<ExportRun> run, std::shared_ptr<ExportFile> file) {
    // Whatever came first, the writer and the watchdog stop. Stopping the writer waits
    // for a move into place in progress, and no move follows it, so what the writer
    // reported so far says whether its file is in place: it is judged at once.
    file->writer.cancel();
    file->watching.cancel();
    run->current.reset();
    bool published = file->first == ExportFile::Outcome::done;
    if (!published) {
        std::lock_guard guard(file->publication->lock);
        published = file->publication->saved;
    }
    if (published) {
        run->saved.push_back(file->target);
    } else if (!run->token.isCancelled()) {
        // The watchdog's sentence wins over the cancellation it caused.
        const std::string sentence = file->stalled ? Heartbeat::kStalledMessage : describeFailure(file->error);
        run->failed.push_back(file->item);
        run->messages.push_back(failureLine(file->item, sentence));
    }
    continueExport(run);
}

void Studio::finishExport(std::shared_ptr<ExportRun> run) {
    const std::size_t done = run->saved.size() + run->failed.size() + run->unavailable;
    DeliveryResult report;
    report.id = Uuid::random();
    report.folder = run->folder;
    report.total = run->items.size();
    report.saved = run->saved;
    report.messages = run->messages;
    report.failed = run->failed;
    for (std::size_t i = std::min(done, run->items.size()); i < run->items.size(); ++i)
        report.unfinished.push_back(run->items[i]);
    report.cancelled = !report.unfinished.empty();
    report.unavailable = run->unavailable;
    report.format = run->format;
    report.sizing = run->sizing;
    report.project = run->project;
    report.savedBefore = run->previous;

    const std::uint64_t final = ++deliveryToken_;
    setActiveName({});
    setFileProgress(std::nullopt);
    operation_.reset();
    setCancelling(false);
    if (!environment_.persist) {
        setReceipt(std::move(report));
        setBusy(std::nullopt);
        return;
    }
    setBusy("Preparing report\u2026");
    auto alive = this->alive();
    main().postAfter(seconds(kReportDelay), [this, alive, final, report = std::move(report)]() mutable {
        if (alive.expired() || deliveryToken_ != final) return;
        setReceipt(std::move(report));
        setBusy(std::nullopt);
    });
}

void Studio::exportAgain() {
    if (!receipt_) return;
    std::vector<Frame> items = receipt_->failed;
    items.insert(items.end(), receipt_->unfinished.begin(), receipt_->unfinished.end());
    if (items.empty() || busy_ || importingLooks_) return;
    std::vector<Url> previous = receipt_->savedBefore;
    previous.insert(previous.end(), receipt_->saved.begin(), receipt_->saved.end());
    startExport(std::move(items), receipt_->folder, receipt_->format, receipt_->sizing, std::move(previous));
    if (busy_) setReceipt(std::nullopt);
}

}  // namespace kelmo
