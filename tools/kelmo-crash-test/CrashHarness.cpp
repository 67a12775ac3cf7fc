/*
 * Runs the driver round after round on the same folders, ends it by signal and compares the files
 * it leaves with the lines it printed. Each round collects those lines in a Seen, from which come
 * the edit numbers the project may hold. The checks read the files only after the driver has been
 * waited for, so nothing is still writing to them. Files, leftover temporaries and the longest
 * write time carry over from one round to the next, so the order of rounds matters. Failures are
 * counted and printed rather than thrown, and the run goes on to its summary.
 */
#include "CrashHarness.h"

#include <signal.h>
#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <random>
#include <set>
#include <thread>

#include "DriverProcess.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/files/AtomicFile.h"
#include "projects/Projects.h"
#include "projects/Recovery.h"
#include "records/JsonCoding.h"

namespace kelmo::crash {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// If nothing were stored under this key, the kill rounds would still pass, because they accept a
// missing record; only a quit round reports it.
constexpr const char* kRecordKey = "kelmo.local.set.v1";
constexpr auto kOpenTime = std::chrono::seconds(120);  // reading the record and the project, at worst
constexpr auto kQuitTime = std::chrono::seconds(60);

// What one run of the driver reported.
struct Seen {
    // Stays empty until the driver says its project is open, which is how a failed start is told
    // from one that opened with no edits, where it is 0.
    std::optional<std::int64_t> opened;
    std::int64_t made = -1;  // the last edit made
    std::vector<std::int64_t> starts, dones;
    std::optional<std::int64_t> quit;
    std::vector<std::string> problems;  // issues and pauses

    void take(const std::string& line) {
        const auto space = line.find(' ');
        const std::string kind = line.substr(0, space), rest = space == std::string::npos ? "" : line.substr(space + 1);
        std::int64_t number = 0;
        const bool numeric = std::from_chars(rest.data(), rest.data() + rest.size(), number).ec == std::errc{};
        // Problems are kept as whole lines before the number is looked at, since their text need
        // not begin with one. Other lines without a number are dropped.
        if (kind == "issue" || kind == "paused") problems.push_back(line);
        if (!numeric) return;
        // Opening also sets made, so a round that ends before its first edit still knows which
        // edit was the last.
        if (kind == "opened") opened = made = number;
        else if (kind == "edit") made = number;
        else if (kind == "start") starts.push_back(number);
        else if (kind == "done") dones.push_back(number);
        else if (kind == "quit") quit = number;
    }
    // The edits a write that reached the disk may hold: the last one that ended, and
    // the one in flight when there is one.
    std::set<std::int64_t> onDisk() const {
        // With opened 40, starts 52 and 70 and only 52 done, the result is 52 or 70. With start 52
        // alone and nothing done it is 40 or 52, because the kill may fall on either side of the
        // moment the new file takes the old one's place.
        std::set<std::int64_t> allowed{dones.empty() ? opened.value_or(0) : dones.back()};
        if (starts.size() > dones.size()) allowed.insert(starts.back());
        return allowed;
    }
};

// Errors go to the error code instead of an exception, so a folder that does not exist yet simply
// gives no names.
std::set<std::string> temporariesIn(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (isTemporaryName(it->path().filename().string())) names.insert(it->path().filename().string());
    return names;
}

class Harness {
public:
    explicit Harness(const HarnessOptions& options) : options_(options), random_(options.seed) {}

    int run() {
        prepare();
        for (std::size_t kill = 1; kill <= options_.kills; ++kill) {
            // The quit rounds come before kills 1, 11, 21 and so on, so 25 kills bring 3 of them.
            if (kill % 10 == 1) termRound();  // every ten kills, one normal quit; the last round is a kill
            killRound(kill);
            if (kill % 50 == 0 || kill == options_.kills)
                std::fprintf(stderr, "%zu kills, %zu quits, %zu losses, %zu stale temporaries\n", kills_, terms_,
                             losses_, stale_);
        }
        nlohmann::json summary = {
            {"kills", kills_},   {"terms", terms_}, {"losses", losses_}, {"stale_temporaries", stale_},
            {"temporaries_left", left_}, {"writes_started", started_}, {"writes", writes_}, {"edits", edits_},
            {"shots", options_.shots},
            {"seed", options_.seed},
        };
        std::printf("%s\n", summary.dump().c_str());
        // Stale temporaries fail the run just as losses do. A round whose driver never opened the
        // project counts as a loss but not as a kill, so the kills in the summary can be fewer
        // than asked for.
        return losses_ == 0 && stale_ == 0 ? 0 : 1;
    }

private:
    // A fresh project of untouched shots, and no defaults yet.
    void prepare() {
        const Layout& layout = options_.layout;
        // Only these three folders are emptied; anything else in the test folder stays. Leftovers
        // of an earlier run would otherwise be counted against this one.
        for (const auto& folder : {layout.shots(), layout.projectFolder(), layout.defaults()}) fs::remove_all(folder);
        fs::create_directories(layout.shots());
        fs::create_directories(layout.projectFolder());
        const Session document = initialDocument(layout, options_.shots);
        // One byte is enough, because the driver's loader makes its picture without reading the
        // file.
        for (const Frame& shot : document.items) std::ofstream(shot.url.path()) << "x";
        writeSavedShoot(savedShootVersion(document), layout.project(), true, std::nullopt);
    }

    void loss(const std::string& what) {
        ++losses_;
        std::fprintf(stderr, "loss: %s\n", what.c_str());
    }

    std::unique_ptr<DriverProcess> start(std::size_t round, Seen& seen) {
        // Adding the round to the seed gives each kill round its own course of bursts and pauses,
        // repeatable from the seed in the summary. Quit rounds pass 0 and so share one course,
        // though they start from different edits and end at different times.
        auto driver = std::make_unique<DriverProcess>(
            options_.self, std::vector<std::string>{"--driver", "--dir", options_.layout.dir.string(), "--shots",
                                                    std::to_string(options_.shots), "--seed",
                                                    std::to_string(options_.seed + round)});
        const auto deadline = Clock::now() + kOpenTime;
        // Lines before the opening are taken in as well, so a problem reported on the way is not
        // lost. The driver is returned even when it never opened, and the caller has to look at
        // seen.opened.
        while (!seen.opened) {
            auto line = driver->readLine(deadline);
            if (!line) break;
            seen.take(*line);
        }
        return driver;
    }

    // Reads what the driver reports until the deadline, or until `until` accepts a line.
    template <class Until>
    void follow(DriverProcess& driver, Seen& seen, Clock::time_point deadline, Until&& until) {
        while (auto line = driver.readLine(deadline)) {
            seen.take(*line);
            // How long writes take, from their start to the report of their end.
            if (line->starts_with("start ")) writeBegan_ = Clock::now();
            // The times are those at which the lines are read here, so they are close to the real
            // ones only while this loop keeps reading. A done without a remembered start is not
            // measured.
            if (line->starts_with("done ") && writeBegan_) {
                longestWrite_ = std::max<Clock::duration>(longestWrite_, Clock::now() - *writeBegan_);
                writeBegan_.reset();
            }
            if (until(*line)) return;
        }
    }

    void drain(DriverProcess& driver, Seen& seen, Clock::duration patience) {
        follow(driver, seen, Clock::now() + patience, [](const std::string&) { return false; });
    }

    // One round with a kill. The steps after the signal keep their order: read the remaining
    // lines, wait for the process, then check the files against the complete report.
    void killRound(std::size_t round) {
        Seen seen;
        auto driver = start(round, seen);
        if (!seen.opened) {
            loss("round " + std::to_string(round) + ": the driver did not open the project");
            return;
        }
        if (std::bernoulli_distribution(0.5)(random_)) {
            // During a project write: anywhere from its start to a little past the
            // longest write seen so far.
            follow(*driver, seen, Clock::now() + std::chrono::seconds(8),
                   [](const std::string& line) { return line.starts_with("start "); });
            // The first such kill falls 0 to 120 ms after the start line, from the initial 100 ms
            // times 6 / 5. Going past the longest write also hits the moments just after a write
            // ends. If no write begins within 8 seconds, the kill comes all the same.
            const auto longest = std::chrono::duration_cast<milliseconds>(longestWrite_).count();
            std::this_thread::sleep_for(milliseconds(std::uniform_int_distribution<long>(0, longest * 6 / 5)(random_)));
        } else {
            const auto wait = milliseconds(std::uniform_int_distribution<int>(50, 4000)(random_));
            follow(*driver, seen, Clock::now() + wait, [](const std::string&) { return false; });
        }
        driver->signal(SIGKILL);
        // The sleep above reads nothing, so a done printed during it is only read by the drain.
        // Measured from the old start it would include the sleep, and the longest write would
        // creep up from 100 to 120, 144 and beyond.
        writeBegan_.reset();
        // Lines printed before the kill may still be in the pipe. Missing a start among them would
        // leave its number out of onDisk, and a good project would count as a loss.
        drain(*driver, seen, std::chrono::seconds(5));
        driver->wait();
        ++kills_;
        account(seen);
        checkProject(round, seen.onDisk());
        // The record is only checked for being whole here, as it may be older or newer than the
        // project at the moment of a kill.
        checkRecord(round, std::nullopt);
        checkTemporaries(!seen.dones.empty());
    }

    void termRound() {
        Seen seen;
        auto driver = start(0, seen);
        if (!seen.opened) {
            loss("quit round: the driver did not open the project");
            return;
        }
        // This drain is the running time of the round; the next one, after the signal, gathers the
        // last edits, the final writes and the quit line.
        drain(*driver, seen, milliseconds(std::uniform_int_distribution<int>(300, 3000)(random_)));
        driver->signal(SIGTERM);
        drain(*driver, seen, kQuitTime);
        const int status = driver->wait();
        ++terms_;
        account(seen);
        // A missing quit line fails here too, since an empty optional differs from any number.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || seen.quit != seen.made) {
            loss("quit round: the driver did not quit normally after edit " + std::to_string(seen.made));
            return;
        }
        // After a normal quit just one number will do, unlike after a kill: the last edit made,
        // even if it came after the last write that autosave began. The round number 0 in a
        // message stands for a quit round.
        checkProject(0, {seen.made});
        checkRecord(0, seen.made);
        checkTemporaries(!seen.dones.empty());
    }

    void account(const Seen& seen) {
        writes_ += seen.dones.size();
        started_ += seen.starts.size();
        // Only this run's edits count: opened at 100 and ended at 130 adds 30. The lower bound of
        // 0 keeps a negative difference from wrapping around in the unsigned total.
        edits_ += std::size_t(std::max<std::int64_t>(seen.made - seen.opened.value_or(0), 0));
        for (const auto& problem : seen.problems) loss("the driver reported: " + problem);
    }

    void checkProject(std::size_t round, const std::set<std::int64_t>& allowed) {
        const std::string where = "round " + std::to_string(round) + ": the project ";
        try {
            const SavedShoot saved = readSavedShoot(options_.layout.project(), {});
            const auto edits = editsIn(saved.shoot.items);
            // A mixed state is told apart from a whole but wrong one: the first has no edit number
            // at all, the second has one that is not allowed.
            if (!edits) return loss(where + "holds no state that the edits made");
            if (!allowed.contains(*edits)) {
                std::string expected;
                for (auto n : allowed) expected += (expected.empty() ? "" : " or ") + std::to_string(n);
                loss(where + "holds the edits up to " + std::to_string(*edits) + ", not " + expected);
            }
        } catch (const std::exception& failure) {
            loss(where + "cannot be read: " + failure.what());
        }
    }

    // The record decodes to a whole document; after a normal quit it holds `quitAfter`, unsaved nothing.
    void checkRecord(std::size_t round, std::optional<std::int64_t> quitAfter) {
        const std::string where = "round " + std::to_string(round) + ": the working set ";
        // A new object is made for each check, after the driver has ended, so the values come from
        // what that driver left in the folder.
        const FileUserDefaults defaults(options_.layout.defaults());
        const auto stored = defaults.data(kRecordKey);
        if (!stored) {
            if (quitAfter) loss(where + "was not written at the quit");
            return;
        }
        try {
            const Recovery record = decodeJson<Recovery>(*stored);
            const auto edits = editsIn(record.session.items);
            if (!edits) return loss(where + "holds no state that the edits made");
            // When both numbers in this message are the same, it was hasEdits that did not match.
            if (quitAfter && (*edits != *quitAfter || record.hasEdits != false))
                loss(where + "holds the edits up to " + std::to_string(*edits) + " after quitting at " +
                     std::to_string(*quitAfter));
        } catch (const std::exception& failure) {
            loss(where + "does not decode: " + failure.what());
        }
    }

    // Temporaries a kill left must be gone once the folder has been written again: the
    // defaults folder is written by every start, the project folder by a write that ended.
    void checkTemporaries(bool projectWritten) {
        // The names from the previous round are looked up before the lists are filled anew below;
        // the other way round, this round's own leftovers would count as stale.
        for (const auto& name : defaultsLeft_)
            if (fs::exists(options_.layout.defaults() / name)) ++stale_;
        std::set<std::string> carried;
        for (const auto& name : projectLeft_) {
            // A project temporary still there after a round without a finished write is carried
            // on, and becomes stale only if it outlives a later round that had one.
            if (!fs::exists(options_.layout.projectFolder() / name)) continue;
            if (projectWritten) ++stale_;
            else carried.insert(name);
        }
        defaultsLeft_ = temporariesIn(options_.layout.defaults());
        projectLeft_ = temporariesIn(options_.layout.projectFolder());
        // This is a sum over rounds, so a file that is carried on counts again in each round it is
        // found.
        left_ += defaultsLeft_.size() + projectLeft_.size();
        projectLeft_.insert(carried.begin(), carried.end());
    }

    HarnessOptions options_;
    std::mt19937_64 random_;
    std::size_t kills_ = 0, terms_ = 0, losses_ = 0, stale_ = 0, left_ = 0, started_ = 0, writes_ = 0, edits_ = 0;
    // Names of the temporaries found at the end of the last round that reached its checks.
    std::set<std::string> defaultsLeft_, projectLeft_;
    // Starts above zero so that the first kills during a write have a range to draw from, and only
    // grows, across all rounds.
    Clock::duration longestWrite_ = milliseconds(100);
    std::optional<Clock::time_point> writeBegan_;
};

}  // namespace

int runHarness(const HarnessOptions& options) { return Harness(options).run(); }

}  // namespace kelmo::crash
