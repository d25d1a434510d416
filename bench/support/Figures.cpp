/*
 * Collects finished text lines in one list shared by the whole program and prints them in the
 * order they were added. RunMain prints after the benchmarks have shut down, so the figures follow
 * the table.
 */
#include "support/Figures.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdio>

namespace bench {

std::vector<std::string>& Figures::lines() {
    static std::vector<std::string> all;
    return all;
}

void Figures::Add(const std::string& name, double value, const std::string& unit, const std::string& goal, int met) {
    // Four significant digits: 12.3456 with unit ms prints as 12.35 ms. A goal given without met
    // reads n/a.
    std::string line = fmt::format("FIGURE {} = {:.4g} {}", name, value, unit);
    if (!goal.empty()) line += fmt::format(" (goal {}: {})", goal, met < 0 ? "n/a" : met ? "met" : "MISSED");
    lines().push_back(line);
}

void Figures::Note(const std::string& line) { lines().push_back(line); }

void Figures::PrintAll() {
    std::fflush(stdout);
    for (const std::string& l : lines()) std::printf("%s\n", l.c_str());
    std::fflush(stdout);
}

int Figures::RunMain(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintAll();
    return 0;
}

}  // namespace bench
