/*
 * Does arithmetic on times held as ticks over a timescale, keeping to integers wherever two times
 * are combined or compared. Products and sums are formed in 128 bits and checked before they
 * return to 64, so a result that does not fit becomes the invalid time instead of wrapping.
 * Subtraction is addition of the negated time, and so follows the same rules for infinities and
 * rounding.
 */
#include "platform/media/MediaTime.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>

namespace kelmo {

namespace {

__extension__ typedef __int128 Wide;

// a ÷ b rounded to the nearest integer, halves away from zero (b > 0).
Wide divideRounded(Wide a, Wide b) {
    // Division truncates towards zero and the remainder keeps the sign of a: -7 ÷ 2 gives q = -3
    // and r = -1, twice is 2, which reaches b, so the result is -4.
    const Wide q = a / b;
    const Wide r = a % b;
    if (r == 0) return q;
    const Wide twice = (r < 0 ? -r : r) * 2;
    if (twice >= b) return a < 0 ? q - 1 : q + 1;
    return q;
}

bool fits(Wide v) {
    return v >= std::numeric_limits<std::int64_t>::min() && v <= std::numeric_limits<std::int64_t>::max();
}

}  // namespace

MediaTime MediaTime::fromSeconds(double seconds, std::int32_t timescale) {
    if (std::isnan(seconds) || timescale <= 0) return invalid();
    if (std::isinf(seconds)) return seconds > 0 ? positiveInfinity() : negativeInfinity();
    const double ticks = seconds * static_cast<double>(timescale);
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (!(std::fabs(ticks) < 9.2233720368547758e18)) return invalid();
    // The cast below cannot overflow: doubles near 2^63 are already whole numbers, so rounding
    // does not lift a value up to the limit.
    const double rounded = std::round(ticks);  // halves away from zero
    return MediaTime(static_cast<std::int64_t>(rounded), timescale);
}

double MediaTime::seconds() const {
    switch (kind_) {
        case Kind::invalid: return std::numeric_limits<double>::quiet_NaN();
        case Kind::positiveInfinity: return std::numeric_limits<double>::infinity();
        case Kind::negativeInfinity: return -std::numeric_limits<double>::infinity();
        case Kind::numeric: break;
    }
    // Whole seconds and the remainder separately, so large values keep their ticks.
    const std::int64_t whole = value_ / timescale_;
    // The remainder has the sign of the value, so -7/2 gives -3 and -1, which add up to -3.5.
    const std::int64_t rest = value_ % timescale_;
    return static_cast<double>(whole) + static_cast<double>(rest) / static_cast<double>(timescale_);
}

MediaTime MediaTime::convertScale(std::int32_t timescale) const {
    if (!isNumeric()) return *this;
    if (timescale <= 0) return invalid();
    if (timescale == timescale_) return *this;
    // For example 1001/30000 in timescale 600 is 600600 ÷ 30000 = 20.02, which becomes 20/600.
    const Wide v = divideRounded(static_cast<Wide>(value_) * timescale, timescale_);
    if (!fits(v)) return invalid();
    return MediaTime(static_cast<std::int64_t>(v), timescale);
}

MediaTime MediaTime::operator+(const MediaTime& other) const {
    if (!isValid() || !other.isValid()) return invalid();
    if (isPositiveInfinity() || other.isPositiveInfinity()) {
        if (isNegativeInfinity() || other.isNegativeInfinity()) return invalid();
        return positiveInfinity();
    }
    if (isNegativeInfinity() || other.isNegativeInfinity()) return negativeInfinity();
    // Neither scale need divide the other: 1/3 + 1/2 takes scale 3, where 1/2 is 1.5 ticks and
    // rounds to 2, giving 3/3.
    const std::int32_t scale = std::max(timescale_, other.timescale_);
    const MediaTime a = convertScale(scale);
    const MediaTime b = other.convertScale(scale);
    if (!a.isValid() || !b.isValid()) return invalid();
    const Wide sum = static_cast<Wide>(a.value_) + b.value_;
    if (!fits(sum)) return invalid();
    return MediaTime(static_cast<std::int64_t>(sum), scale);
}

MediaTime MediaTime::operator-(const MediaTime& other) const {
    if (!other.isValid()) return invalid();
    MediaTime negated = other;
    if (other.isPositiveInfinity()) negated = negativeInfinity();
    else if (other.isNegativeInfinity()) negated = positiveInfinity();
    else {
        // The smallest 64-bit value has no positive counterpart, so negating it would overflow.
        if (other.value_ == std::numeric_limits<std::int64_t>::min()) return invalid();
        negated.value_ = -other.value_;
    }
    return *this + negated;
}

std::strong_ordering MediaTime::operator<=>(const MediaTime& other) const {
    auto rank = [](Kind k) {
        switch (k) {
            case Kind::negativeInfinity: return 0;
            case Kind::numeric: return 1;
            case Kind::positiveInfinity: return 2;
            case Kind::invalid: return 3;
        }
        return 3;
    };
    const int ra = rank(kind_), rb = rank(other.kind_);
    if (ra != rb || kind_ != Kind::numeric) return ra <=> rb;
    // Cross-multiplying keeps the order because numeric timescales are above 0: 1/2 and 300/600
    // both give 600 and compare equal.
    const Wide left = static_cast<Wide>(value_) * other.timescale_;
    const Wide right = static_cast<Wide>(other.value_) * timescale_;
    return left <=> right;
}

std::string MediaTime::description() const {
    switch (kind_) {
        case Kind::invalid: return "invalid";
        case Kind::positiveInfinity: return "+infinity";
        case Kind::negativeInfinity: return "-infinity";
        case Kind::numeric: break;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%lld/%d", static_cast<long long>(value_), timescale_);
    return text;
}

}  // namespace kelmo
