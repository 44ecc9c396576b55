#pragma once

// The figures every benchmark program ends with: for each comparison, the ratio of
// our time to the peer's in every run, summed up as the fastest (min) and the
// median ratio. The two sides of one run are measured back to back, so a ratio is
// taken under one load, and the spread of the ratios shows how steady they were.

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::bench {

// The middle value; the mean of the two middle values for an even count; 0 for none.
inline double medianOf(std::vector<double> values)
{
    if (values.empty()) {
        return 0.0;
    }
    const std::size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
    const double upper = values[middle];
    if (values.size() % 2 == 1) {
        return upper;
    }
    const double lower = *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle));
    return (lower + upper) / 2.0;
}

// The smallest value; 0 for none.
inline double minOf(const std::vector<double>& values)
{
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

// One comparison: a label and our time over the peer's time in each run.
struct RatioLine {
    std::string label;
    std::vector<double> ratios;
};

// The times of one comparison's two sides, run by run, with their ratios.
struct TurnTimes {
    RatioLine line;
    std::vector<double> ours;
    std::vector<double> peer;
};

// Times one comparison in `runs` runs: the two sides back to back, the side that goes
// first swapped every run, so neither always meets warm caches or a cooled-down core.
// `ours` and `peer` each do one run's work and return its time.
template <typename Ours, typename Peer>
TurnTimes timeInTurns(std::string label, int runs, Ours&& ours, Peer&& peer)
{
    TurnTimes times{{std::move(label), {}}, {}, {}};
    for (int run = 0; run < runs; ++run) {
        double mine = 0.0;
        double theirs = 0.0;
        if (run % 2 == 0) {
            mine = ours();
            theirs = peer();
        } else {
            theirs = peer();
            mine = ours();
        }
        times.ours.push_back(mine);
        times.peer.push_back(theirs);
        times.line.ratios.push_back(mine / theirs);
    }
    return times;
}

// Prints the title and one line per comparison with the min and the median of its
// per-run ratios; comparisons without a run (left out by a filter) are skipped, and
// so is the title when none ran.
// Programs print this last, so the figures are the last lines of their output.
inline void printRatioSummary(std::FILE* out, std::string_view title, const std::vector<RatioLine>& lines)
{
    std::size_t width = 0;
    bool any = false;
    for (const RatioLine& line : lines) {
        width = std::max(width, line.label.size());
        any = any || !line.ratios.empty();
    }
    if (!any) {
        return;
    }
    std::fprintf(out, "\n%.*s\n", static_cast<int>(title.size()), title.data());
    for (const RatioLine& line : lines) {
        if (line.ratios.empty()) {
            continue;
        }
        std::fprintf(out, "  %-*s  min %6.3f  median %6.3f  (runs: %zu)\n", static_cast<int>(width), line.label.c_str(),
                     minOf(line.ratios), medianOf(line.ratios), line.ratios.size());
    }
    std::fflush(out);
}

} // namespace orvane::bench
