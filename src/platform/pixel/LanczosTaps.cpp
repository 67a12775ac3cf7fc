/*
 * Builds resampling weights for one axis by mapping each output pixel's centre back to input space
 * and sampling a windowed sinc around it. Weights of successive pixels go into one shared array,
 * located by offset and count. A separate helper picks the box reduction that keeps the filter
 * short.
 */
#include "platform/pixel/LanczosTaps.h"

#include <algorithm>
#include <cmath>

namespace kelmo::pixel {

namespace {

double lanczos3(double x) {
    x = std::fabs(x);
    // The formula below would be 0/0 here; 1 is its limit.
    if (x < 1e-12) return 1;
    if (x >= 3) return 0;
    const double px = M_PI * x;
    return 3 * std::sin(px) * std::sin(px / 3) / (px * px);
}

}  // namespace

LanczosAxis lanczosTaps(int outStart, int outCount, double s, double t, int inLo, int inHi, double exactLo,
                        double exactHi) {
    LanczosAxis a;
    a.first.resize(std::size_t(outCount));
    a.count.resize(std::size_t(outCount));
    a.offset.resize(std::size_t(outCount));
    a.coverage.resize(std::size_t(outCount));
    const double f = std::max(1.0, 1.0 / s);  // filter widened when reducing
    const double support = 3 * f;
    bool any = false;
    std::vector<double> w;
    for (int j = 0; j < outCount; ++j) {
        const double X = outStart + j + 0.5;
        const double u = (X - t) / s;
        // Keeps only centres strictly inside the support: s = 0.5, t = 0, X = 0.5 give u = 1,
        // support 6 and inputs −5 to 6, before clipping.
        int i0 = int(std::floor(u - support - 0.5)) + 1, i1 = int(std::ceil(u + support - 0.5));
        i0 = std::max(i0, inLo);
        i1 = std::min(i1, inHi);
        w.clear();
        double sum = 0;
        for (int i = i0; i < i1; ++i) {
            const double v = lanczos3((i + 0.5 - u) / f);
            w.push_back(v);
            sum += v;
        }
        const double cover = std::clamp(std::min(X + 0.5, exactHi) - std::max(X - 0.5, exactLo), 0.0, 1.0);
        a.coverage[std::size_t(j)] = float(cover);
        a.offset[std::size_t(j)] = a.weights.size();
        // A near-zero sum would blow up the division below; such pixels also leave lo and hi
        // untouched.
        if (i1 <= i0 || std::fabs(sum) < 1e-9) {
            a.first[std::size_t(j)] = i0;
            a.count[std::size_t(j)] = 0;
            continue;
        }
        a.first[std::size_t(j)] = i0;
        a.count[std::size_t(j)] = i1 - i0;
        for (double v : w) a.weights.push_back(float(v / sum));
        a.lo = any ? std::min(a.lo, i0) : i0;
        a.hi = any ? std::max(a.hi, i1) : i1;
        any = true;
    }
    if (!any) a.lo = a.hi = 0;
    return a;
}

// A scale of 0.1 gives 5, leaving a shrink of 0.5 to the filter.
int lanczosBoxFactor(double scale) { return scale < 0.25 ? int(std::floor(0.5 / scale)) : 1; }

}  // namespace kelmo::pixel
