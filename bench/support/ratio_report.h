// The RATIO lines every benchmark program ends with: a console reporter that also remembers each
// benchmark's time per iteration, and the line comparing two of them (ours / the reference's).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace benchsupport {

// Which time a benchmark is compared by: processor time, or wall time for work that waits on other
// processes or on the event loop.
enum class Clock { Cpu, Real };

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(Clock clock) : clock_(clock) {}

    // Prints the runs as the console reporter does. A run is remembered by its benchmark's function name
    // (options such as "/min_time:2.000/real_time" cut off); with repetitions, the last repetition counts,
    // not the mean or spread computed from them. A run that stopped with an error is not remembered.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Aggregate || r.error_occurred || r.iterations <= 0) continue;
            const std::string name = r.benchmark_name();
            const double total = clock_ == Clock::Cpu ? r.cpu_accumulated_time : r.real_accumulated_time;
            times_[name.substr(0, name.find('/'))] = total / static_cast<double>(r.iterations);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // ours / reference, or nothing when either has not run (left out by a filter, say) or the reference
    // took no time.
    std::optional<double> Ratio(const std::string& ours, const std::string& reference) const {
        const auto a = times_.find(ours);
        const auto b = times_.find(reference);
        if (a == times_.end() || b == times_.end() || b->second <= 0) return std::nullopt;
        return a->second / b->second;
    }

    // "RATIO <name> <ours / reference> <what>", when both have run.
    void PrintRatio(const char* name, const char* ours, const char* reference, const char* what) const {
        if (const auto ratio = Ratio(ours, reference)) std::printf("RATIO %s %.3f %s\n", name, *ratio, what);
    }

private:
    Clock clock_;
    std::map<std::string, double> times_;
};

}  // namespace benchsupport
