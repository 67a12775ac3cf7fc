/*
 * Sums run-queue waiting per thread from /proc as the difference between two maps: one filled at
 * construction, one refreshed by a background thread. The maps have no lock, so order protects
 * them: the baseline is copied before the sampler starts, and totals are read only after it is
 * joined.
 */
#include "QueueWait.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kelmo::bench {

namespace {

// A thread's niceness: field 19 of its stat line, counted after the name's ')'.
bool readNiceness(const std::filesystem::path& task, int& niceness) {
    std::ifstream in(task / "stat");
    std::string line;
    if (!std::getline(in, line)) return false;
    // The last ')' is sought because a thread's name may itself contain spaces and parentheses.
    const auto close = line.rfind(')');
    if (close == std::string::npos) return false;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    for (int index = 3; index <= 19 && fields >> field; ++index)
        if (index == 19) return static_cast<bool>(std::istringstream(field) >> niceness);
    return false;
}

}  // namespace

QueueWait::QueueWait(int nicenessBelowCaller)
    : niceness_(::getpriority(PRIO_PROCESS, id_t(::gettid())) + nicenessBelowCaller) {
    sample();
    first_ = last_;
    sampler_ = std::thread([this] {
        while (!stop_.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            sample();
        }
    });
}

QueueWait::~QueueWait() {
    stop_ = true;
    if (sampler_.joinable()) sampler_.join();
}

void QueueWait::sample() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
        // schedstat: time on a processor, time waiting in a run queue (ns), slices.
        std::ifstream in(entry.path() / "schedstat");
        double running = 0, waiting = 0;
        Figures figures;
        if (!(in >> running >> waiting) || !readNiceness(entry.path(), figures.niceness)) continue;  // gone meanwhile
        figures.waited = waiting * 1e-9;
        // Entries are overwritten but not erased, so an ended thread still counts.
        last_[std::stoi(entry.path().filename().string())] = figures;
    }
}

double QueueWait::seconds() {
    stop_ = true;
    // The join can take about 50 ms; a later call or the destructor finds nothing left to join.
    if (sampler_.joinable()) sampler_.join();
    sample();
    double total = 0;
    for (const auto& [thread, figures] : last_) {
        if (figures.niceness != niceness_) continue;
        const auto before = first_.find(thread);
        // A thread at 3.0 s first and 3.5 s last adds 0.5; one without a baseline adds its whole
        // wait.
        total += figures.waited - (before == first_.end() ? 0 : before->second.waited);
    }
    return total;
}

}  // namespace kelmo::bench
