#pragma once
#include <vector>

namespace bench {

// Wall times of single frames, for percentiles (a mean hides the frames that stutter).
class FrameSamples {
public:
    void Reserve(int n) { seconds_.reserve(static_cast<std::size_t>(n)); }
    void Add(double seconds) { seconds_.push_back(seconds); }
    bool empty() const { return seconds_.empty(); }
    // p in [0, 100]; nearest rank on a sorted copy. 0 when there are no samples.
    double Percentile(double p) const;
    double Mean() const;

private:
    std::vector<double> seconds_;
};

}  // namespace bench
