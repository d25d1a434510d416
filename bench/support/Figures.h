#pragma once
#include <string>
#include <vector>

namespace bench {

// The summary lines a benchmark program prints after Google Benchmark's table, so that each
// program's figures (and whether they meet their goals) come last in its output.
class Figures {
public:
    // One line: "FIGURE <name> = <value> <unit> (goal <goal>: met|MISSED)"; `met` < 0 means no goal.
    static void Add(const std::string& name, double value, const std::string& unit, const std::string& goal = "",
                    int met = -1);
    static void Note(const std::string& line);
    static void PrintAll();
    // Google Benchmark's Initialize and run, then the figures; the return value for main.
    static int RunMain(int argc, char** argv);

private:
    static std::vector<std::string>& lines();
};

}  // namespace bench
