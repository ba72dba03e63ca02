// The monitor for a while, as a site would run it: 16 simulated devices on
// 4 buses (pseudo-terminals, two of them reached through ser2net's raw TCP
// ports), every device polled every second, readings to CSV files and to a
// Mosquitto broker heard by mosquitto_sub. Reported: the monitor's CPU (of
// one core), its resident memory after the first minute's warm-up and at
// the end, messages heard against those its rows say were due, and rows
// written against seconds x devices.
// Usage: bench_monitor [--seconds N] (default 600) [--silence] (serial replies end by
// 30 ms of silence, "fast": false, rather than when whole)
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "spawn.h"

using Clock = std::chrono::steady_clock;
using veltrano::bench::End;
using veltrano::bench::Spawn;

namespace {

// Asks the kernel for an unused loopback port by binding to port 0, reads back the number it chose
// with getsockname, then closes the socket and returns that number for ser2net or mosquitto to
// listen on.
int FreePort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
}

// Reads a whole file into one string; a file that cannot be opened gives an empty string, which
// the callers below then treat as no data.
std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// CPU seconds (user and system) and resident kilobytes of a process.
double CpuSeconds(pid_t pid) {
    // Fields 14 and 15 of /proc/<pid>/stat are user and system time in clock ticks; for example,
    // 250 + 50 ticks at 100 ticks a second give 3.0 s.
    std::istringstream in(Slurp("/proc/" + std::to_string(pid) + "/stat"));
    std::string field;
    double ticks = 0;
    for (int i = 1; i <= 15 && in >> field; ++i)
        if (i == 14 || i == 15) ticks += std::stod(field);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}
// Returns the number from the VmRSS line of /proc/<pid>/status, or -1 when there is no such line,
// as when the process has gone.
long RssKb(pid_t pid) {
    std::istringstream in(Slurp("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = 600;
    bool fast = true;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) seconds = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--silence")) fast = false;
    }
    char tmpl[] = "/tmp/bench-monitor-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    const char* profiles[] = {"temhum", "kanban", "co2", "multigas"};
    const char* pages[] = {"TemHumidityPage", "TemHumKanbanPage", "Co2Page", "MultiGasPage"};
    std::vector<pid_t> sims;
    // Every bus carries the same four profiles at addresses 1 to 4, e.g.
    // "temhum@1:9600,kanban@2:9600,co2@3:9600,multigas@4:9600".
    for (int b = 0; b < 4; ++b) {
        std::string bus;
        for (int d = 0; d < 4; ++d)
            bus += std::string(d ? "," : "") + profiles[d] + "@" + std::to_string(d + 1) + ":9600";
        sims.push_back(Spawn({VELTRANO_BENCH_SIM, "--bus", bus, "--link", dir + "/bus" + std::to_string(b)},
                             dir + "/sim" + std::to_string(b) + ".log"));
    }
    // Gives the simulators time to create their bus links before ser2net opens the first two.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // Two buses through ser2net's raw TCP ports.
    const int tcp[2] = {FreePort(), FreePort()};
    {
        std::ofstream y(dir + "/ser2net.yaml");
        // Only buses 0 and 1 are served by ser2net; the monitor opens buses 2 and 3 directly by
        // path.
        for (int i = 0; i < 2; ++i)
            y << "connection: &bus" << i << "\n  accepter: tcp,127.0.0.1," << tcp[i] << "\n  connector: serialdev,"
              << dir << "/bus" << i << ",9600n81,local\n  options:\n    mdns: false\n";
    }
    const pid_t server = Spawn({"/usr/sbin/ser2net", "-n", "-c", dir + "/ser2net.yaml"}, dir + "/ser2net.log");
    const int mqttPort = FreePort();
    {
        std::ofstream c(dir + "/mosquitto.conf");
        c << "listener " << mqttPort << " 127.0.0.1\nallow_anonymous true\npersistence false\n";
    }
    const pid_t broker = Spawn({"/usr/sbin/mosquitto", "-c", dir + "/mosquitto.conf"}, dir + "/broker.log");
    // The broker needs its listener up before mosquitto_sub connects; -v makes each heard line
    // start with its topic.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const pid_t heard =
        Spawn({"/usr/bin/mosquitto_sub", "-p", std::to_string(mqttPort), "-v", "-t", "veltrano/#"}, dir + "/heard.log");
    {
        std::ofstream c(dir + "/site.json");
        // Each device's page matches its profile by index, so device d on every bus is read by
        // pages[d] at address d + 1.
        c << R"({"mqtt": "mqtt://127.0.0.1:)" << mqttPort << R"(", "csv_dir": ")" << dir << R"(", "fast": )"
          << (fast ? "true" : "false") << R"(, "devices": [)";
        for (int b = 0; b < 4; ++b)
            for (int d = 0; d < 4; ++d)
                c << (b || d ? ",\n" : "\n") << R"({"name": "bus)" << b << "-" << profiles[d] << R"(", "port": ")"
                  << (b < 2 ? "tcp://127.0.0.1:" + std::to_string(tcp[b]) : dir + "/bus" + std::to_string(b))
                  << R"(", "baud": 9600, "address": )" << d + 1 << R"(, "page": ")" << pages[d] << R"(", "every": 1})";
        c << "]}\n";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const pid_t monitor = Spawn({VELTRANO_BENCH_CLI, "monitor", dir + "/site.json"}, dir + "/monitor.log");
    // Warm-up is a tenth of the run, capped at 60 s: 600 s gives 60, 100 s gives 10.
    const int warmUp = std::min(60, seconds / 10);
    std::this_thread::sleep_for(std::chrono::seconds(warmUp));
    // CPU and memory are sampled only after the warm-up, so start-up work stays out of the CPU
    // share.
    const double cpu0 = CpuSeconds(monitor);
    const long rss0 = RssKb(monitor);
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double cpu1 = CpuSeconds(monitor);
    const long rss1 = RssKb(monitor);
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    // The monitor stops first, and the subscriber half a second later, so the last messages
    // published still reach heard.log.
    End(monitor);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    End(heard);

    // Rows and the values they hold, against what was heard.
    long rows = 0, due = 0;
    for (int b = 0; b < 4; ++b)
        for (int d = 0; d < 4; ++d) {
            // The monitor writes one CSV per device, named after its configured name, in the same
            // directory.
            std::istringstream csv(Slurp(dir + "/bus" + std::to_string(b) + "-" + profiles[d] + ".csv"));
            std::string line;
            std::getline(csv, line);  // header
            while (std::getline(csv, line)) {
                ++rows;
                std::stringstream fields(line);
                std::string f;
                std::getline(fields, f, ',');  // time
                while (std::getline(fields, f, ',')) due += !f.empty();
            }
        }
    long messages = 0;
    {
        std::istringstream in(Slurp(dir + "/heard.log"));
        for (std::string line; std::getline(in, line);)
            if (line.find("/availability ") == std::string::npos) ++messages;
    }
    // Rows are expected for the warm-up too, since the monitor polled then as well: 60 + 600 s
    // gives about 16 x 660 = 10560 rows.
    const double total = warmUp + wall;
    std::printf("16 devices on 4 buses (2 through ser2net), every 1 s, %.0f s measured after %d s of warm-up%s\n", wall,
                warmUp, fast ? ", serial replies ending when whole" : "");
    // Only the measured span counts here, so the warm-up's CPU is excluded.
    std::printf("CPU: %.2f %% of one core\n", (cpu1 - cpu0) / wall * 100);
    std::printf("resident memory: %ld kB after the warm-up, %ld kB at the end\n", rss0, rss1);
    std::printf("rows written: %ld, against about %.0f (16 x %.0f s)\n", rows, 16 * total, total);
    std::printf("value messages heard: %ld, against %ld values the rows hold\n", messages, due);
    std::printf("(files kept in %s)\n", dir.c_str());
    End(broker);
    End(server);
    for (pid_t s : sims) End(s);
    return 0;
}
