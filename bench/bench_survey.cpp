// Time of a survey of the bus, 1..247 at 9600, against three simulated
// devices on one pseudo-terminal, through the serial port: the whole sweep,
// and each address from its request to the next one's, dead or found.
// Once with the usual end of a reply (30 ms of silence) and once with
// completion by length asked of the port. Usage: bench_survey [--runs N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include "app/survey.h"
#include "sim/simulator.h"

using namespace veltrano;
using Clock = std::chrono::steady_clock;

namespace {

struct Sweep {
    double totalMs = 0;
    std::vector<double> dead, found;
    size_t devices = 0;
    bool byLength = false;  // whether the port took completion by length
};

sim::Device::Config At(const char* profile, uint8_t address) {
    sim::Device::Config c = sim::Device::Config::Of(*sim::FindProfile(profile));
    c.address = address;
    c.baud = 9600;
    return c;
}

Sweep Run(bool fast) {
    sim::Simulator sim(std::vector<sim::Device::Config>{At("kanban", 1), At("co2", 7), At("waterleak", 12)});
    sim.Start();
    Link link;
    link.StartReceiving();
    link.wire().SetCompletionByLength(fast);
    Sweep s;
    s.byLength = link.wire().completesByLength();
    // Each address runs from one progress report to the next.
    std::vector<Clock::time_point> starts;
    link.progress = [&](const std::string&) { starts.push_back(Clock::now()); };
    app::SurveyPlan plan;
    plan.rates = {9600};
    app::Survey survey(link, sim.path(), plan);
    const auto t0 = Clock::now();
    survey.Run();
    const auto t1 = Clock::now();
    starts.push_back(t1);
    s.totalMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
    std::set<int> found;
    for (const app::SurveyHit& h : survey.devices()) found.insert(h.address);
    s.devices = found.size();
    for (size_t i = 0; i + 1 < starts.size(); ++i) {
        const double ms = std::chrono::duration<double, std::milli>(starts[i + 1] - starts[i]).count();
        (found.count(plan.from + static_cast<int>(i)) ? s.found : s.dead).push_back(ms);
    }
    link.StopReceiving();
    link.wire().Close();
    return s;
}

double Quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1))];
}

void Report(const char* what, const std::vector<Sweep>& runs) {
    std::vector<double> totals, dead, found;
    size_t devices = 3;
    for (const Sweep& s : runs) {
        totals.push_back(s.totalMs);
        dead.insert(dead.end(), s.dead.begin(), s.dead.end());
        found.insert(found.end(), s.found.begin(), s.found.end());
        devices = std::min(devices, s.devices);
    }
    std::printf("%s (%s), %zu runs:\n", what,
                runs.front().byLength ? "the port completes by length" : "the port ends replies by silence",
                runs.size());
    std::printf("  sweep 1..247 at 9600: median %.0f ms, worst %.0f ms; devices found %zu of 3 in every run\n",
                Quantile(totals, 0.5), Quantile(totals, 1), devices);
    std::printf("  dead address: median %.1f ms, 95th percentile %.1f ms (the wait: %.1f ms of line time)\n",
                Quantile(dead, 0.5), Quantile(dead, 0.95), app::SurveyWaitMs(9600, runs.front().byLength));
    std::printf("  found address: median %.1f ms, worst %.1f ms\n", Quantile(found, 0.5), Quantile(found, 1));
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 3;
    if (argc == 3 && !std::strcmp(argv[1], "--runs")) runs = std::max(1, std::atoi(argv[2]));
    for (bool fast : {false, true}) {
        std::vector<Sweep> sweeps;
        for (int i = 0; i < runs; ++i) sweeps.push_back(Run(fast));
        Report(fast ? "With completion by length" : "Usual timing", sweeps);
    }
    return 0;
}
