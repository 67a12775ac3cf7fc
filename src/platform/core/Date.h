#pragma once
// A point in time as saved data holds it: seconds since 2001-01-01 00:00:00 UTC.
#include <compare>
#include <ctime>

namespace kelmo {

struct Date {
    // Seconds between the Unix epoch and 2001-01-01 00:00:00 UTC.
    static constexpr double kUnixOffset = 978'307'200;

    double sinceReferenceDate = 0;

    static Date fromUnix(const timespec& t) {
        return {static_cast<double>(t.tv_sec) - kUnixOffset + static_cast<double>(t.tv_nsec) * 1e-9};
    }
    static Date now() {
        timespec t{};
        clock_gettime(CLOCK_REALTIME, &t);
        return fromUnix(t);
    }
    static Date distantPast() { return {-63'114'076'800}; }

    friend bool operator==(const Date&, const Date&) = default;
    friend auto operator<=>(const Date&, const Date&) = default;
};

}  // namespace kelmo
