#pragma once
// A media time as a rational number of ticks (value ÷ timescale), with the invalid
// and infinite times media code needs. Times that come from a file keep the file's
// own timescale, so they compare and add exactly; times made from seconds use
// 600,000 ticks a second unless told otherwise.
#include <compare>
#include <cstdint>
#include <string>

namespace kelmo {

class MediaTime {
public:
    static constexpr std::int32_t kDefaultTimescale = 600000;

    // The invalid time (no value).
    constexpr MediaTime() = default;
    // value ÷ timescale seconds; a timescale ≤ 0 gives the invalid time.
    constexpr MediaTime(std::int64_t value, std::int32_t timescale)
        : value_(value), timescale_(timescale), kind_(timescale > 0 ? Kind::numeric : Kind::invalid) {}

    static constexpr MediaTime zero() { return MediaTime(0, 1); }
    static constexpr MediaTime invalid() { return MediaTime(); }
    static constexpr MediaTime positiveInfinity() { return MediaTime(Kind::positiveInfinity); }
    static constexpr MediaTime negativeInfinity() { return MediaTime(Kind::negativeInfinity); }
    // Seconds rounded to the nearest tick (halves away from zero). NaN, and a value
    // that does not fit 64 bits of ticks, give the invalid time; ±infinity give the
    // infinite times.
    static MediaTime fromSeconds(double seconds, std::int32_t timescale = kDefaultTimescale);

    bool isValid() const { return kind_ != Kind::invalid; }
    bool isNumeric() const { return kind_ == Kind::numeric; }
    bool isPositiveInfinity() const { return kind_ == Kind::positiveInfinity; }
    bool isNegativeInfinity() const { return kind_ == Kind::negativeInfinity; }

    std::int64_t value() const { return value_; }
    std::int32_t timescale() const { return timescale_; }

    // Seconds; NaN for the invalid time, ±infinity for the infinite ones.
    double seconds() const;
    // The same time in another timescale, rounded to the nearest tick with halves
    // away from zero. Non-numeric times stay what they are.
    MediaTime convertScale(std::int32_t timescale) const;

    // Exact sums and differences; the result takes the larger of the two timescales
    // (rounded when the other does not divide it). Anything with an invalid time is
    // invalid; +∞ − +∞ is invalid.
    MediaTime operator+(const MediaTime& other) const;
    MediaTime operator-(const MediaTime& other) const;

    // Exact ordering across timescales: −∞ < every numeric time < +∞; invalid times
    // are equal to each other and sort after everything (as the platform does), so
    // callers check isValid() first.
    std::strong_ordering operator<=>(const MediaTime& other) const;
    bool operator==(const MediaTime& other) const { return (*this <=> other) == 0; }

    std::string description() const;

private:
    enum class Kind : std::uint8_t { invalid, numeric, positiveInfinity, negativeInfinity };
    explicit constexpr MediaTime(Kind kind) : kind_(kind) {}

    std::int64_t value_ = 0;
    std::int32_t timescale_ = 0;
    Kind kind_ = Kind::invalid;
};

// A start and a duration.
struct MediaTimeRange {
    MediaTime start;
    MediaTime duration;

    MediaTime end() const { return start + duration; }
    bool isValid() const { return start.isValid() && duration.isValid() && duration >= MediaTime::zero(); }
    // start ≤ time < end.
    bool contains(const MediaTime& time) const { return time >= start && time < end(); }
    bool operator==(const MediaTimeRange&) const = default;

    static MediaTimeRange fromSeconds(double start, double end, std::int32_t timescale = MediaTime::kDefaultTimescale) {
        const MediaTime s = MediaTime::fromSeconds(start, timescale);
        return {s, MediaTime::fromSeconds(end, timescale) - s};
    }
};

}  // namespace kelmo
