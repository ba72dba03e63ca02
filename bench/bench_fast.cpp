// Replies completed by their length against the silence rule, side by side
// in one run, on simulated devices at 9600 on pseudo-terminals (and, with
// --tcp, through ser2net's raw TCP port in front of them):
//  1. veltrano-cli read, one process per read, with and without --fast,
//     and mbpoll reading the same register, runs taken in turn;
//  2. "Inquire every row" of the kanban page (8 reads);
//  3. one real-time tick of the multi-parameter gas page (a block read of
//     19 registers).
// Usage: bench_fast [--runs N] [--tcp]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/main_dialog.h"
#include "app/page_actions.h"
#include "sim/simulator.h"
#include "spawn.h"
#include "ui/recording_host.h"

using namespace veltrano;
using Clock = std::chrono::steady_clock;

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
double P95(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, v.size() * 95 / 100)];
}
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// One process to its end: wall time in ms, or -1 if it failed.
double Timed(std::vector<std::string> args) {
    const bench::Run r = bench::TimedRun(std::move(args));
    return r.ok ? r.ms : -1;
}

sim::Device::Config Profile(const char* name) {
    sim::Device::Config c = sim::Device::Config::Of(*sim::FindProfile(name));
    c.baud = 9600;
    return c;
}

// ser2net's raw TCP port in front of a pseudo-terminal, for as long as it lives.
struct Server {
    Server(const std::string& device, int port) {
        path = "/tmp/bench-fast-" + std::to_string(getpid()) + ".yaml";
        FILE* f = std::fopen(path.c_str(), "w");
        std::fprintf(f,
                     "connection: &bench\n  accepter: tcp,127.0.0.1,%d\n  connector: serialdev,%s,9600n81,local\n"
                     "  options:\n    kickolduser: true\n    mdns: false\n",
                     port, device.c_str());
        std::fclose(f);
        pid = bench::Spawn({"/usr/sbin/ser2net", "-n", "-c", path});
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    ~Server() {
        bench::End(pid);
        unlink(path.c_str());
    }
    pid_t pid = -1;
    std::string path;
};

// A page of the console, on `port`, with completion by length or without.
struct Console {
    Console(const std::string& port, uint8_t address, bool fast) {
        app::MainOptions mo;
        mo.listPorts = [] { return std::vector<PortEntry>{}; };
        main = std::make_unique<app::MainDialog>(link, mo);
        main->SetHost(&host);
        main->Initialize();
        link.wire().SetCompletionByLength(fast);
        link.Reopen(port, 9600);
        link.deviceAddress = address;
    }
    Link link;
    ui::RecordingHost host;
    std::unique_ptr<app::MainDialog> main;
};

void Compare(const char* what, const std::vector<std::pair<const char*, std::function<double()>>>& ways, int runs) {
    std::vector<std::vector<double>> times(ways.size());
    for (int r = 0; r < runs; ++r)
        for (size_t w = 0; w < ways.size(); ++w)
            if (const double ms = ways[w].second(); ms >= 0) times[w].push_back(ms);
    std::printf("%s\n", what);
    for (size_t w = 0; w < ways.size(); ++w)
        std::printf("  %-28s median %6.1f ms, 95th percentile %6.1f ms (%zu of %d ran)\n", ways[w].first,
                    Median(times[w]), P95(times[w]), times[w].size(), runs);
    if (ways.size() >= 3 && Median(times[2]) > 0)
        std::printf("  by length against mbpoll: %.2f of its time; against the silence rule: %.2f\n",
                    Median(times[1]) / Median(times[2]), Median(times[1]) / Median(times[0]));
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 50;
    bool tcp = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::atoi(argv[++i]);
        if (!std::strcmp(argv[i], "--tcp")) tcp = true;
    }
    sim::Simulator kanban(Profile("kanban")), gas(Profile("multigas"));
    if (!kanban.Start() || !gas.Start()) return 1;
    std::unique_ptr<Server> kanbanServer, gasServer;
    std::string kanbanPort = kanban.path(), gasPort = gas.path();
    if (tcp) {
        kanbanServer = std::make_unique<Server>(kanban.path(), 47311);
        gasServer = std::make_unique<Server>(gas.path(), 47312);
        kanbanPort = "tcp://127.0.0.1:47311";
        gasPort = "tcp://127.0.0.1:47312";
    }
    const std::string address = std::to_string(Profile("kanban").address);
    std::printf("at 9600 baud on %s, %d runs each, taken in turn\n",
                tcp ? "ser2net's raw TCP ports (completion by length always on there)" : "pseudo-terminals", runs);

    auto cli = [&](bool fast) {
        std::vector<std::string> a{VELTRANO_BENCH_CLI, "--port", kanbanPort, "--address", address};
        if (fast) a.push_back("--fast");
        a.insert(a.end(), {"read", "1"});
        return a;
    };
    std::vector<std::pair<const char*, std::function<double()>>> perProcess = {
        {"veltrano-cli read", [&] { return Timed(cli(false)); }},
        {"veltrano-cli --fast read", [&] { return Timed(cli(true)); }},
    };
    if (!tcp && access("/usr/bin/mbpoll", X_OK) == 0)
        perProcess.push_back({"mbpoll (one read)", [&] {
                                  return Timed({"/usr/bin/mbpoll", "-m", "rtu", "-a", address, "-b", "9600", "-P",
                                                "none", "-t", "4", "-0", "-r", "1", "-c", "1", "-1", "-q",
                                                kanban.path()});
                              }});
    Compare("1. one read per process (start, open, read, exit)", perProcess, runs);

    // Through a network port replies always end when whole: one way to time.
    const std::vector<bool> modes = tcp ? std::vector<bool>{true} : std::vector<bool>{false, true};
    for (bool fast : modes) {
        Console c(kanbanPort, Profile("kanban").address, fast);
        pages::DevicePage* page = c.main->ShowPage("TemHumKanbanPage");
        Compare(fast && !tcp ? "   by length" : "2. kanban page, Inquire every row (8 reads)",
                {{fast ? "completion by length" : "silence rule",
                  [&] {
                      const auto t = Clock::now();
                      app::InquireEveryRow(*page);
                      return Ms(Clock::now() - t);
                  }}},
                runs / 5 + 1);
        c.link.portOpen = false;
        c.link.wire().Close();
    }
    for (bool fast : modes) {
        Console c(gasPort, Profile("multigas").address, fast);
        pages::DevicePage* page = c.main->ShowPage("MultiGasPage");
        Compare(fast && !tcp ? "   by length"
                             : "3. multi-parameter gas page, one real-time tick (block read of 19 registers)",
                {{fast ? "completion by length" : "silence rule",
                  [&] {
                      const auto t = Clock::now();
                      page->RunRealTimeReadSet();
                      return Ms(Clock::now() - t);
                  }}},
                runs);
        c.link.portOpen = false;
        c.link.wire().Close();
    }
    return 0;
}
