/*
 * Computes the mean and nearest-rank percentiles of recorded frame times, giving 0 when there are
 * none.
 */
#include "support/FrameSamples.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace bench {

double FrameSamples::Percentile(double p) const {
    if (seconds_.empty()) return 0.0;
    std::vector<double> sorted = seconds_;
    std::sort(sorted.begin(), sorted.end());
    // The 50th percentile of 600 samples has rank 300, index 299. p = 0 gives rank 0, raised to 1
    // for the smallest sample.
    const double rank = std::ceil(std::clamp(p, 0.0, 100.0) / 100.0 * static_cast<double>(sorted.size()));
    const std::size_t index = static_cast<std::size_t>(std::max(1.0, rank)) - 1;
    return sorted[std::min(index, sorted.size() - 1)];
}

double FrameSamples::Mean() const {
    if (seconds_.empty()) return 0.0;
    return std::accumulate(seconds_.begin(), seconds_.end(), 0.0) / static_cast<double>(seconds_.size());
}

}  // namespace bench
